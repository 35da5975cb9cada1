/*
 * Builds and runs the inspector page for envelopes: a name line, a comment box and a hidden
 * spacing field. MCFieldStates keeps one state per field. UpdatePage clears the states and merges
 * the values of every selected envelope, and the user's edits mark fields as changed. UpdateEvent
 * writes only the changed fields into an edited copy of each envelope. OnUpdate merges the
 * untouched fields again when the envelopes change while an edit is still pending. InitPage
 * attaches the time edit to the spacing id once.
 */
#include "inspector/pages/PCsqEnvelope.h"

#include "inspector/pages/PCsqPageCommand.h"
#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/CCEdit.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECEnvelope.h"
#include "notabase/model/MCEventList.h"
#include "platform/ui/dialog/DataExchange.h"
#include "platform/ui/dialog/ItemId.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

PLAT_IMPLEMENT_DYNCREATE(PCsqEnvelope, MCInspectorPage)

PCsqEnvelope::PCsqEnvelope(QWidget* parent) : MCInspectorPage(parent)
{
    setWindowTitle("&Performance");
    auto* layout = new QGridLayout(this);
    auto* nameLabel = new QLabel("Name", this);
    m_nameEdit = new QLineEdit(this);
    plat::ui::setItemId(m_nameEdit, kName);
    auto* commentLabel = new QLabel("Comments", this);
    m_commentEdit = new QPlainTextEdit(this);
    m_commentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    plat::ui::setItemId(m_commentEdit, kComment);
    auto* spacingLabel = new QLabel("Time Resolution", this);
    plat::ui::setItemId(spacingLabel, kSpacingLabel);
    // The spacing is kept and written, though nobody shows it yet.
    auto* spacingPlaceholder = new QLineEdit(this);
    plat::ui::setItemId(spacingPlaceholder, kSpacing);
    for (QWidget* hidden : {static_cast<QWidget*>(spacingLabel), static_cast<QWidget*>(spacingPlaceholder)}) {
        hidden->setVisible(false);
        hidden->setEnabled(false);
    }
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(m_nameEdit, 0, 1);
    layout->addWidget(commentLabel, 1, 0, Qt::AlignTop);
    layout->addWidget(m_commentEdit, 1, 1);
    layout->addWidget(spacingLabel, 2, 0);
    layout->addWidget(spacingPlaceholder, 2, 1);
    layout->setRowStretch(1, 1);

    // Only what the user types changes a field: loading the edits says nothing.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this] { MarkChanged(fieldName); });
    // QPlainTextEdit has no signal for user edits alone, so textChanged is used here, and
    // MarkChanged drops the signals sent while the page loads text.
    connect(m_commentEdit, &QPlainTextEdit::textChanged, this, [this] { MarkChanged(fieldComment); });
}

bool PCsqEnvelope::InitPage()
{
    if (!MCInspectorPage::InitPage())
        return false;
    // The check keeps a second InitPage from attaching a second edit. If subclassing fails, the
    // unique_ptr deletes the edit and m_spacingEdit stays null, so a later call tries again.
    if (!m_spacingEdit) {
        auto edit = std::make_unique<MCTimeEdit>(this);
        if (edit->SubclassTimeEdit(kSpacing, this, -1, 0)) {
            m_spacingEdit = edit.release();
            m_spacingEdit->setVisible(false);
            m_spacingEdit->setEnabled(false);
        }
    }
    return true;
}

void PCsqEnvelope::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    exchange.text(kName, m_name);
    // On saving, the comment is read straight from the box. On loading, the box's signals are
    // blocked so that the load is not taken for a user edit.
    if (exchange.saving()) {
        m_comment = m_commentEdit->toPlainText().toStdString();
    } else {
        const QSignalBlocker quiet(m_commentEdit);
        m_commentEdit->setPlainText(QString::fromStdString(m_comment));
    }
    DDX_MCTimeEdit(exchange, kSpacing, m_spacing);
}

void PCsqEnvelope::UpdatePage()
{
    MCInspectorPage::UpdatePage();
    // The states are cleared so that the merge starts from the current selection and not from
    // states left by an earlier one.
    m_fields.Reset();
    MergeEnvelopes();
}

void PCsqEnvelope::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorPage::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the envelopes while the page holds a change
    // not yet applied: a field the user left alone shows them as they are now, a changed one
    // keeps what was entered.
    if (hint != 500 || !IsModified())
        return;
    // Only the fields the user left alone are cleared, so the merge refills those fields and the
    // typed entries stand.
    m_fields.ResetUnchanged(fieldCount);
    MergeEnvelopes();
    if (!m_fields.IsChanged(fieldName))
        m_nameEdit->setText(QString::fromStdString(m_name));
    if (!m_fields.IsChanged(fieldComment)) {
        const QSignalBlocker quiet(m_commentEdit);
        m_commentEdit->setPlainText(QString::fromStdString(m_comment));
    }
}

void PCsqEnvelope::MergeEnvelopes()
{
    MCEventList* events = GetEventList();
    if (!events)
        return;
    for (ECBase* element : *events) {
        auto* envelope = plat::dynamicDowncast<ECEnvelope>(element);
        if (!envelope)
            continue;
        // When the envelopes disagree, Merge reports it and the value is emptied. For example,
        // names "A" and "B" leave m_name empty, and the page then shows an empty field.
        if (m_fields.Merge(fieldName, m_name, envelope->GetEnvelopeName()))
            m_name.clear();
        if (m_fields.Merge(fieldComment, m_comment, envelope->GetEnvelopeComment()))
            m_comment.clear();
        if (m_fields.Merge(fieldSpacing, m_spacing, envelope->GetMinDeltaTime()))
            m_spacing = MCTime::TimeNull();
        // Once all three fields are mixed, no later envelope can change them, so the scan stops
        // early.
        if (m_fields.AllMixed(fieldCount))
            break;
    }
}

void PCsqEnvelope::MarkChanged(Field field)
{
    // The comment box tells of every change of its text, the page's own loading included.
    if (field == fieldComment && m_commentEdit->signalsBlocked())
        return;
    m_fields.Set(field, stateChanged);
    SetModifiedFlag(true);
}

void PCsqEnvelope::onNotice(int id, int code, QWidget*)
{
    // The spacing edit reports changes through the notice listener and not through a Qt signal.
    if (id == kSpacing && code == MCTimeEdit::kNotice)
        MarkChanged(fieldSpacing);
}

void PCsqEnvelope::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    // Elements that are not envelopes get no commands from this page.
    auto* envelope = plat::dynamicDowncast<ECEnvelope>(event);
    if (!envelope)
        return;
    MCInspectorPage::UpdateEvent(event, commands);
    auto* edit = PCsqPageCommand<CCEdit>(commands, CommandIds::CCEdit);
    // This takes the CCEdit command of the list and the copy of this envelope it will write. With
    // no copy, nothing is set.
    auto* copy = PCsqEditedCopy<ECEnvelope>(*edit, envelope);
    if (!copy)
        return;
    // Only fields marked as changed are written, so a mixed name or comment stays as each envelope
    // has it.
    if (m_fields.IsChanged(fieldName))
        copy->SetEnvelopeName(m_name);
    if (m_fields.IsChanged(fieldComment))
        copy->SetEnvelopeComment(m_comment);
    if (m_fields.IsChanged(fieldSpacing))
        copy->SetMinDeltaTime(m_spacing);
}
