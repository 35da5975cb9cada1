#include "platform/ui/dialog/FileDialogLayout.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <initializer_list>

namespace plat::ui {

namespace {

enum Column { kSize = 1, kType = 2, kDate = 3 };

// The widest texts each column shows in the locale the file model writes them in.
QStringList samples(int column)
{
    const QLocale locale = QLocale::system();
    switch (column) {
    case kSize:
        return {locale.formattedDataSize(1023), locale.formattedDataSize(1023 * 1024 + 1013),
                locale.formattedDataSize(qint64(1023) * 1024 * 1024 + 1013 * 1024)};
    case kType:
        return {QStringLiteral("Folder"), QStringLiteral("MIDI audio"), QStringLiteral("plain text document")};
    default:
        return {locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat),
                locale.toString(QDateTime(QDate(2000, 12, 28), QTime(11, 58, 58)), QLocale::ShortFormat)};
    }
}

void widen(QHeaderView& header, int column, int width)
{
    if (column < header.count() && header.sectionSize(column) < width)
        header.resizeSection(column, width);
}

// Each column as wide as its header and its widest sample with the margins of a cell.
void fitSamples(QTreeView& view)
{
    QHeaderView& header = *view.header();
    const QFontMetrics metrics(view.font());
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) +
                        metrics.averageCharWidth();
    for (const int column : {kSize, kType, kDate}) {
        int width = header.sectionSizeHint(column);
        for (const QString& text : samples(column))
            width = std::max(width, metrics.horizontalAdvance(text) + margins);
        widen(header, column, width);
    }
}

// Widens the dialog by up to `by`, as far as its screen allows; says whether it grew.
bool grow(QFileDialog& dialog, int by)
{
    const QScreen* screen = dialog.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const int frame = dialog.frameGeometry().width() - dialog.width();
    const int width = room.isValid() ? std::min(dialog.width() + by, room.width() - frame) : dialog.width() + by;
    if (width <= dialog.width())
        return false;
    dialog.resize(width, dialog.height());
    // Grown to the right past the screen's edge, the dialog moves left to show it whole.
    if (room.isValid() && dialog.frameGeometry().right() > room.right())
        dialog.move(std::max(room.left(), dialog.x() - (dialog.frameGeometry().right() - room.right())), dialog.y());
    if (QLayout* layout = dialog.layout())
        layout->activate();
    return true;
}

// The name column takes what the other columns leave of the view, so that none of them lies
// beyond the view's edge. It wants room for its widest name (two dozen characters or so before the
// folder is read); the dialog grows for that as far as the screen allows, and never below what
// keeps names apart.
void fitName(QFileDialog& dialog, QTreeView& view, int wanted)
{
    QHeaderView& header = *view.header();
    int others = 0;
    for (const int column : {kSize, kType, kDate}) {
        if (column < header.count() && !header.isSectionHidden(column))
            others += header.sectionSize(column);
    }
    const int least = QFontMetrics(view.font()).averageCharWidth() * 24 + view.iconSize().width();
    wanted = std::max(wanted, least);
    // A second time for the scroll bar that a taller view may show once the dialog has grown.
    for (int pass = 0; pass < 2 && dialog.isVisible(); ++pass) {
        const int shortfall = wanted + others - view.viewport()->width();
        if (shortfall <= 0 || !grow(dialog, shortfall))
            break;
    }
    header.resizeSection(0, std::max(least, view.viewport()->width() - others));
}

// The places beside the view show their names whole.
void fitSidebar(QFileDialog& dialog)
{
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!splitter || !sidebar || splitter->count() != 2 || splitter->widget(0) != sidebar || !sidebar->model())
        return;
    const int needed = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() +
                       sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sidebar);
    QList<int> sizes = splitter->sizes();
    if (sizes.size() != 2 || sizes[0] >= needed)
        return;
    const int total = sizes[0] + sizes[1];
    sizes[0] = std::min(needed, total / 2);
    sizes[1] = total - sizes[0];
    splitter->setSizes(sizes);
}

// Each column as wide as what the folder shows in it, the names whole where the screen has room.
void fitContents(QFileDialog& dialog, QTreeView& view)
{
    QAbstractItemView& items = view;
    for (const int column : {kSize, kType, kDate})
        widen(*view.header(), column, std::max(items.sizeHintForColumn(column), view.header()->sectionSizeHint(column)));
    fitName(dialog, view, items.sizeHintForColumn(0));
}

// Lays the dialog out once it has made its widgets (a dialog makes them when it is first
// shown, unless the platform's own dialog takes its place), and again when it is shown anew.
class LayoutKeeper : public QObject {
public:
    static constexpr const char* kName = "plat_file_dialog_layout";

    explicit LayoutKeeper(QFileDialog& dialog) : QObject(&dialog), m_dialog(dialog)
    {
        setObjectName(QLatin1String(kName));
        dialog.installEventFilter(this);
        fitNow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::Show)
            fitNow();
        return false;
    }

private:
    void fitNow()
    {
        auto* view = m_dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view || !view->header())
            return;
        m_dialog.setSizeGripEnabled(false);
        fitSidebar(m_dialog);
        fitSamples(*view);
        fitName(m_dialog, *view, 0);
        auto* model = m_dialog.findChild<QFileSystemModel*>();
        if (model && !m_watching) {
            // A folder read, or files shown by another filter, refit the columns once the model
            // has settled.
            m_refit.setSingleShot(true);
            m_refit.setInterval(0);
            QFileDialog* dialog = &m_dialog;
            connect(&m_refit, &QTimer::timeout, view, [dialog, view] {
                fitSidebar(*dialog);
                fitContents(*dialog, *view);
            });
            const auto refit = [this] { m_refit.start(); };
            connect(model, &QFileSystemModel::directoryLoaded, this, refit);
            connect(model, &QAbstractItemModel::rowsInserted, this, refit);
            connect(model, &QAbstractItemModel::layoutChanged, this, refit);
            connect(model, &QAbstractItemModel::modelReset, this, refit);
            // A folder typed as the name and taken with Enter opens that folder but leaves the
            // name's completion list open, over the "Files of type" box (which then shows empty
            // and loses its first click to closing the list); another folder closes the list.
            if (auto* name = m_dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                connect(model, &QFileSystemModel::rootPathChanged, name, [name] {
                    if (QCompleter* completer = name->completer())
                        completer->popup()->hide();
                });
            }
            m_watching = true;
        }
    }

    QFileDialog& m_dialog;
    QTimer m_refit;
    bool m_watching = false;
};

}  // namespace

void FileDialogLayout::fit(QFileDialog& dialog)
{
    // The dialog owns what keeps its layout, once.
    if (!dialog.findChild<QObject*>(QLatin1String(LayoutKeeper::kName), Qt::FindDirectChildrenOnly))
        new LayoutKeeper(dialog);
}

}  // namespace plat::ui
