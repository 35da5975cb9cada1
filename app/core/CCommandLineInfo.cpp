/*
 * Reads a command line into the shell command, the files and the printer details. Parse splits the
 * text into tokens, tests each one with IsFlag, keeps flags that are not known and hands every
 * token to ParseParam. ParseParam sets the shell command from a flag or stores a file name. Join
 * builds text that Split gives back, token for token.
 */
#include "app/core/CCommandLineInfo.h"

#include "platform/core/Strings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

std::vector<std::string> CCommandLineInfo::Split(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    bool inToken = false;
    bool quoted = false;
    for (const char c : text) {
        // A quote toggles quoting and marks a token as begun even when nothing is inside, so a
        // pair of quotes alone gives an empty token. Blanks inside quotes are kept. For example,
        // ab"c d"e gives one token, abc de. After an unclosed quote, the rest of the text is one
        // token.
        if (c == '"') {
            quoted = !quoted;
            inToken = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inToken)
                tokens.push_back(token);
            token.clear();
            inToken = false;
        } else {
            token += c;
            inToken = true;
        }
    }
    if (inToken)
        tokens.push_back(token);
    return tokens;
}

std::string CCommandLineInfo::Join(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args) {
        if (!text.empty())
            text += ' ';
        // Quotes cannot be escaped, and no path the program opens needs them.
        std::string clean;
        std::copy_if(arg.begin(), arg.end(), std::back_inserter(clean), [](char c) { return c != '"'; });
        // An empty argument is quoted as well, so that Split returns an empty token for it instead
        // of dropping it.
        const bool blank = clean.empty() || clean.find_first_of(" \t\r\n") != std::string::npos;
        text += blank ? "\"" + clean + "\"" : clean;
    }
    return text;
}

bool CCommandLineInfo::IsFlag(const std::string& token)
{
    if (token.size() < 2)
        return false;
    const bool marked = token[0] == '-' || (token[0] == '/' && token.find('/', 1) == std::string::npos);
    if (!marked)
        return false;
    // A file in the root folder, or one named "-x", is still a file.
    std::error_code error;
    // With an error_code, exists returns false on failure, so a marked token whose path cannot be
    // checked counts as a flag.
    return !std::filesystem::exists(token, error);
}

bool CCommandLineInfo::IsKnownFlag(const std::string& flag)
{
    const std::string lower = plat::lowerAscii(flag);
    return lower == "p" || lower == "pt" || lower == "dde";
}

void CCommandLineInfo::Parse(const std::string& text)
{
    const std::vector<std::string> tokens = Split(text);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool flag = IsFlag(tokens[i]);
        // An unknown flag is recorded here and still passed on, and ParseParam then changes
        // nothing for it.
        if (flag && !IsKnownFlag(tokens[i].substr(1)))
            m_unknownFlags.push_back(tokens[i]);
        ParseParam(flag ? tokens[i].substr(1) : tokens[i], flag, i + 1 == tokens.size());
    }
}

void CCommandLineInfo::ParseParam(const std::string& param, bool flag, bool /*last*/)
{
    if (flag) {
        const std::string lower = plat::lowerAscii(param);
        if (lower == "pt")
            m_nShellCommand = FilePrintTo;
        else if (lower == "p")
            m_nShellCommand = FilePrint;
        else if (lower == "dde")
            m_nShellCommand = FileDDE;
        return;
    }
    // After /pt, the first plain token is the file to print. The next three fill printer, driver
    // and port in that order, and any later token is dropped.
    if (m_nShellCommand == FilePrintTo && !m_files.empty()) {
        if (m_printerName.empty())
            m_printerName = param;
        else if (m_driverName.empty())
            m_driverName = param;
        else if (m_portName.empty())
            m_portName = param;
        return;
    }
    m_files.push_back(param);
    // Only FileNew turns into FileOpen, so a print command given before the file stays in force.
    if (m_nShellCommand == FileNew)
        m_nShellCommand = FileOpen;
}
