/*
 * A preferences property page whose OK and Apply both save through SavePrefs and clear the
 * modified flag. Tooltip events are offered to the tooltip handler first, and the base page gets
 * the rest.
 */
#include "interface/pages/MCPrefsPage.h"

#include "interface/views/ToolTipProtocol.h"
#include "platform/core/Profile.h"


PLAT_IMPLEMENT_DYNCREATE(MCPrefsPage, plat::Object)

MCPrefsPage::MCPrefsPage(QWidget* parent) : plat::ui::PropertyPage(parent) {}

void MCPrefsPage::OnOK()
{
    // The batch object lives until the method returns, so SavePrefs runs inside it.
    const plat::Profile::Batch batch;
    SavePrefs();
    setModified(false);
}

bool MCPrefsPage::onApply()
{
    // Apply reuses the OK path and never reports failure.
    OnOK();
    return true;
}

void MCPrefsPage::doDataExchange(plat::ui::DataExchange&) {}

bool MCPrefsPage::event(QEvent* event)
{
    return tooltips::HandleToolTipEvent(this, event) || plat::ui::PropertyPage::event(event);
}
