/*
 * Implements an inspector page that owns a set of forms, shows at most one of them at a time and
 * hands the page's work to them. SetForm stores each form with a back-pointer to the page.
 * CreateForms creates any form not yet placed and adds it to the form area's layout, and
 * DisplayForm hides the previous form and shows the chosen one. The document and event list go to
 * every form; updates and data exchange go to the form at m_nCurForm, and help goes to the one at
 * m_nShownForm.
 */
#include "interface/pages/MCInspectorFormPage.h"

#include "interface/pages/MCInspectorForm.h"
#include "platform/ui/dialog/DataExchange.h"
#include "platform/ui/dialog/ItemId.h"

#include <QLayout>
#include <QVBoxLayout>

PLAT_IMPLEMENT_DYNCREATE(MCInspectorFormPage, MCInspectorPage)

MCInspectorFormPage::MCInspectorFormPage(QWidget* parent) : MCInspectorPage(parent) {}

MCInspectorFormPage::~MCInspectorFormPage()
{
    // The forms are detached from the page's widgets before the array's owning pointers delete
    // them.
    RemoveAllForms();
}

MCInspectorForm* MCInspectorFormPage::GetForm(int index) const
{
    // Any index outside the array, including the -1 these indices use for none, gives null.
    if (index < 0 || index >= int(m_arrayForms.size()))
        return nullptr;
    return m_arrayForms[size_t(index)].get();
}

void MCInspectorFormPage::SetForm(int index, std::unique_ptr<MCInspectorForm> form)
{
    if (index < 0)
        return;
    // Slots below index that were never set stay empty, and replacing a form deletes the form that
    // held the slot.
    if (index >= int(m_arrayForms.size()))
        m_arrayForms.resize(size_t(index) + 1);
    if (form)
        form->SetPage(this);
    m_arrayForms[size_t(index)] = std::move(form);
}

QWidget* MCInspectorFormPage::GetFormArea() const
{
    // The placeholder, a control laid out with the page's other controls, holds the forms;
    // without one they take the whole page.
    if (m_nPlaceholderID != 0)
        if (QWidget* placeholder = plat::ui::itemWidget(this, m_nPlaceholderID))
            return placeholder;
    return const_cast<MCInspectorFormPage*>(this);
}

void MCInspectorFormPage::CreateForms()
{
    QWidget* area = GetFormArea();
    // A layout is made only when the area has none, and its margins are zeroed so that forms fill
    // the area.
    if (!area->layout())
        new QVBoxLayout(area);
    area->layout()->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < m_arrayForms.size(); ++i) {
        MCInspectorForm* form = m_arrayForms[i].get();
        // A form already inside the area was created before, so skipping it lets this run on every
        // DisplayForm; each form's id is kFirstFormId plus its index.
        if (!form || form->parentWidget() == area)
            continue;
        form->Create(area, this, kFirstFormId + int(i));
        area->layout()->addWidget(form);
        form->InitForm();
    }
}

void MCInspectorFormPage::DisplayForm(int index)
{
    // Displaying the same index again leaves that form shown, and a negative index only hides the
    // current one.
    if (MCInspectorForm* shown = GetForm(m_nShownForm); shown && m_nShownForm != index)
        shown->hide();
    m_nShownForm = index;
    if (index < 0)
        return;
    CreateForms();
    if (MCInspectorForm* form = GetForm(index)) {
        form->show();
        // A page may be measured before it is seen (in an inspector shrunk to its caption): the
        // form area takes the form into its layout now, not only once it is shown.
        GetFormArea()->layout()->activate();
    }
}

void MCInspectorFormPage::DestroyForms()
{
    for (const auto& form : m_arrayForms) {
        // setParent(nullptr) takes each form out of the widget tree while the array keeps owning
        // it, so CreateForms can place it again later.
        if (form && form->parentWidget()) {
            form->hide();
            form->setParent(nullptr);
        }
    }
    m_nShownForm = -1;
}

void MCInspectorFormPage::RemoveAllForms()
{
    DestroyForms();
    m_arrayForms.clear();
}

bool MCInspectorFormPage::InitPage()
{
    QWidget* area = GetFormArea();
    // The rect is the page's own when forms fill the page, otherwise the placeholder's geometry in
    // its parent's coordinates.
    m_rectForm = area == this ? rect() : area->geometry();
    CreateForms();
    return true;
}

void MCInspectorFormPage::SetDocument(MCOpusDoc* document)
{
    MCInspectorPage::SetDocument(document);
    for (const auto& form : m_arrayForms)
        if (form)
            form->SetDocument(document);
}

void MCInspectorFormPage::SetEventList(MCEventList* events)
{
    MCInspectorPage::SetEventList(events);
    for (const auto& form : m_arrayForms)
        if (form)
            form->SetEventList(events);
}

void MCInspectorFormPage::UpdatePage()
{
    if (MCInspectorForm* form = GetForm(m_nCurForm))
        form->UpdateForm();
}

void MCInspectorFormPage::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    if (MCInspectorForm* form = GetForm(m_nCurForm))
        form->UpdateEvent(event, commands);
}

void MCInspectorFormPage::PostNcDestroy()
{
    m_nShownForm = -1;
    m_nCurForm = -1;
    MCInspectorPage::PostNcDestroy();
}

int MCInspectorFormPage::OnCommandHelp(int)
{
    // The shown form answers with its own help id.
    MCInspectorForm* form = GetForm(m_nShownForm);
    return form ? form->OnCommandHelp(0) : 0;
}

int MCInspectorFormPage::OnHelpHitTest() const
{
    const MCInspectorForm* form = GetForm(m_nShownForm);
    return form ? form->OnHelpHitTest() : 0;
}

void MCInspectorFormPage::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    // When values are loaded into controls, the current form is displayed first so that its
    // controls exist to receive them; when saving, the exchange only goes on to the current form.
    if (!exchange.saving())
        DisplayForm(m_nCurForm);
    if (MCInspectorForm* form = GetForm(m_nCurForm))
        form->DoDataExchange(exchange);
}
