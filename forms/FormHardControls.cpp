// The controls of the form's elements: one made per element by its kind,
// found again by its name, and kept showing what its element holds (texts,
// values, fonts, colours, places) and the notebook's own properties.
#include "TFormHard.h"

#include "FormDataViews.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "shell/Colours.h"
#include "shell/DatePicker.h"
#include "shell/ProgramState.h"
#include "shell/TMaskEditN.h"
#include "shell/TextProcedures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

using K = ElementKind;

// The arrows of "КНОПКА-СТРЕЛКИ": a spin box that shows no text of its own.
class UpDown : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;
    // The base class keeps lineEdit() protected; this opens it so that createControl() can hide
    // the text part and leave the arrows alone.
    QLineEdit *edit() const { return lineEdit(); }
};

// A panel: a framed area with its caption in the centre.
class Panel : public QFrame
{
public:
    explicit Panel(QWidget *parent) : QFrame(parent)
    {
        // The caption is a child of the panel, so it is deleted with it. It lets the mouse
        // through, so a click on the text reaches the panel itself.
        caption = new QLabel(this);
        caption->setAlignment(Qt::AlignCenter);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QLabel *caption;

protected:
    // The caption fills the whole panel after each resize, which keeps its text centred. It is
    // lowered because components whose parent is this panel are its siblings and would otherwise
    // be covered by it.
    void resizeEvent(QResizeEvent *e) override
    {
        QFrame::resizeEvent(e);
        caption->setGeometry(rect());
        caption->lower();
    }
};

// Starting sizes in pixels. The number and date inputs widen with the interface font: at size 8
// they are 104 and 80 wide. Kinds without a size here get zeros, and createControls() does not
// copy a size for texts and pages at all.
QSize defaultSize(K kind)
{
    const int size = SystemWindow::interfaceFontSize();
    switch (kind) {
    case K::StringInput:
    case K::TemplateInput: return {121, 21};
    case K::NumberInput: return {13 * size, 21};
    case K::DateInput: return {10 * size, 21};
    case K::List: return {145, 21};
    case K::Editor: return {185, 89};
    case K::Picture: return {105, 105};
    case K::Frame: return {50, 50};
    case K::ColourButton: return {75, 25};
    case K::ArrowButton: return {17, 25};
    case K::CheckMark: return {97, 17};
    case K::Panel: return {185, 41};
    case K::DbIndicator: return {65, 17};
    default: return {0, 0};
    }
}

// The template input's mask is written for the platform's masked edit
// ("!99/99/0000;1;_"): the same places in Qt's input mask language.
QString qtInputMask(const QString &mask)
{
    // The mask has up to three parts split by semicolons: the places, a flag that is not used
    // here, and the blank character. "!99/99/0000;1;_" becomes "00.00.9999;_": the "!" is dropped,
    // each slash becomes a dot, and the digits swap.
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString body = parts.value(0);
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        switch (c.unicode()) {
        // The two mask languages use these digits the opposite way round: a required digit is 0 in
        // the source mask and 9 in Qt's, and an optional one is 9 in the source and 0 in Qt's.
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '#': out += QLatin1Char('#'); break;
        case '>': case '<': out += c; break;
        case '!': break; // leading blanks are kept anyway
        case '/': out += QLatin1Char('.'); break; // the date separator
        case '\\':
            // The escaped character is taken over together with its backslash and skipped by the
            // loop. A backslash at the very end has nothing to escape and is dropped.
            if (i + 1 < body.size())
                out += QLatin1Char('\\') + body.at(++i);
            break;
        default:
            // Qt gives more letters a meaning; a literal one is escaped.
            if (QStringLiteral("AaNnXx90DdHhBb#><![]{}\\").contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    // The blank is added only when the mask names one and has some places; a mask that yields no
    // places returns an empty string, which for Qt means no mask.
    const QString blank = parts.size() >= 3 ? parts.value(2).left(1) : QString();
    if (!out.isEmpty() && !blank.isEmpty())
        out += QLatin1Char(';') + blank;
    return out;
}

} // namespace

// Builds m_controls in step with m_model.elements: the control at an index belongs to the element
// at the same index. The other methods and the signal handlers rely on this pairing, so neither
// list may be reordered on its own.
void TFormHard::createControls()
{
    m_controls.clear();
    bool notebookMade = false;
    for (int i = 0; i < m_model.elements.size(); ++i) {
        FormElement &e = m_model.elements[i];
        // The notebook comes after the check marks, before the indicators.
        if (!notebookMade && m_model.hasNotebook && (e.kind == K::Page || e.kind == K::DbIndicator)) {
            m_notebook = new QTabWidget(m_client);
            m_notebook->setObjectName(QStringLiteral("PageControl1"));
            m_notebook->setFont(SystemWindow::interfaceFont());
            m_notebook->hide();
            m_model.notebook.width = 289;
            m_model.notebook.height = 193;
            connect(m_notebook, &QTabWidget::currentChanged, this, [this](int index) {
                // Adding the pages at construction makes one current: that
                // is no entry.
                if (m_syncing || !m_model.FormReady)
                    return;
                // The model counts pages from 1 and the tab widget from 0, so the first tab is
                // stored as page 1. syncNotebook() subtracts the one again.
                m_model.notebook.currentPage = index + 1;
                if (QWidget *page = m_notebook->widget(index))
                    focusEntered(page->objectName());
            });
            notebookMade = true;
        }
        // A page is added to m_notebook inside createControl(), so the notebook has to be made
        // earlier in the same pass of the loop.
        QWidget *c = createControl(e, i);
        c->setObjectName(e.name);
        // Controls start hidden; syncElement() shows them once their parent, place and contents
        // are set.
        c->hide();
        m_controls << c;
        const QSize size = defaultSize(e.kind);
        // Texts are measured from their contents in syncElement(), and pages get their room from
        // the notebook, so neither takes a starting size.
        if (e.kind != K::Text && e.kind != K::Page) {
            e.width = size.width();
            e.height = size.height();
        }
    }
    m_speed[4]->raise();
    // Texts, frames, pictures and indicators lie below the other controls.
    for (int i = 0; i < m_model.elements.size(); ++i) {
        // Each lower() puts the control at the very bottom, so among these kinds a later element
        // ends up beneath an earlier one.
        const K kind = m_model.elements[i].kind;
        if (kind == K::Text || kind == K::Frame || kind == K::Picture || kind == K::DbIndicator)
            m_controls[i]->lower();
    }
    // Runs last, since showing an element may look up the control of its parent page or panel,
    // which must already be in m_controls.
    syncAll();
}

// Makes the control and wires its signals back to the model. The handlers keep the element's index
// and look the element up on each call, so they hold no reference into the list. The caller names,
// hides and stores the result.
QWidget *TFormHard::createControl(FormElement &e, int index)
{
    const QFont font = SystemWindow::interfaceFont();
    const auto watch = [this](QWidget *w) { w->installEventFilter(this); };
    // What is typed becomes the element's value, except while the model is
    // being shown.
    const auto keepText = [this, index](const QString &t) {
        if (!m_syncing)
            m_model.elements[index].value = t;
    };
    switch (e.kind) {
    case K::Text:
    case K::DbIndicator: {
        auto *l = new QLabel(m_client);
        l->setFont(font);
        return l;
    }
    case K::StringInput:
    case K::TemplateInput: {
        auto *l = new QLineEdit(m_client);
        l->setFont(font);
        watch(l);
        connect(l, &QLineEdit::textChanged, this, keepText);
        return l;
    }
    case K::NumberInput: {
        auto *l = new TMaskEditN(m_client);
        QFont f(QStringLiteral("Courier"));
        f.setStyleHint(QFont::Monospace);
        f.setPointSize(SystemWindow::interfaceFontSize());
        l->setFont(f);
        l->setEditMask(e.editMask);
        // The value is read back after the mask is set, so the element starts with the text the
        // masked control really holds and not with its earlier value.
        e.value = l->text();
        watch(l);
        connect(l, &QLineEdit::textChanged, this, keepText);
        return l;
    }
    case K::DateInput: {
        auto *d = new DatePicker(m_client);
        QFont f = font;
        f.setPointSize(SystemWindow::interfaceFontSize());
        d->setFont(f);
        d->setCalendarPopup(true);
        d->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        d->setMinimumDate(QDate(1753, 1, 1));
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        watch(d);
        // The date is kept in its own field, not in the element's text value. syncElement()
        // changes the control too, and the flag keeps those changes from being taken for input.
        connect(d, &QDateEdit::dateChanged, this, [this, index](const QDate &date) {
            if (!m_syncing)
                m_model.elements[index].date = date;
        });
        return d;
    }
    case K::List: {
        auto *c = new QComboBox(m_client);
        // The text can be typed as well as picked. NoInsert keeps typed text out of the list,
        // which syncElement() compares with the element's lines.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setFont(font);
        watch(c);
        connect(c, &QComboBox::editTextChanged, this, keepText);
        return c;
    }
    case K::Picture: {
        auto *l = new QLabel(m_client);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    }
    case K::Editor: {
        auto *m = new QPlainTextEdit(m_client);
        m->setFont(font);
        // Tab leaves the editor for the next control instead of typing a tab character.
        m->setTabChangesFocus(true);
        watch(m);
        connect(m, &QPlainTextEdit::textChanged, this, [this, m, index] {
            if (!m_syncing)
                m_model.elements[index].value = m->toPlainText();
        });
        return m;
    }
    case K::Frame: {
        auto *f = new QFrame(m_client);
        f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        return f;
    }
    case K::ColourButton: {
        auto *b = new QPushButton(m_client);
        b->setFont(font);
        watch(b);
        return b;
    }
    case K::ArrowButton: {
        auto *u = new UpDown(m_client);
        u->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        u->edit()->setVisible(false);
        watch(u);
        connect(u, &QSpinBox::valueChanged, this, [this, index](int v) {
            // syncElement() sets the range and position itself, which also fires this signal;
            // those changes must not reach the associated input.
            if (m_syncing)
                return;
            FormElement &e = m_model.elements[index];
            e.position = v;
            // The new number is written into the string input named by the association and then
            // shown through syncElement(). If no string input has that name, only the position is
            // kept.
            if (FormElement *edit = m_model.elementByName(K::StringInput, e.association)) {
                edit->value = QString::number(v);
                syncElement(m_model.indexOf(edit));
            }
        });
        return u;
    }
    case K::CheckMark: {
        auto *c = new QCheckBox(m_client);
        c->setFont(font);
        watch(c);
        // Qt emits toggled before clicked, so the new state is already in the model when the click
        // handler below runs its processing. setChecked() emits toggled too, hence the flag, but
        // it does not emit clicked.
        connect(c, &QCheckBox::toggled, this, [this, index](bool on) {
            if (!m_syncing)
                m_model.elements[index].checked = on;
        });
        // A click on a box that had no focus: its entry, just recorded by
        // the entry handler, runs first and once, then the click itself.
        connect(c, &QCheckBox::clicked, this, [this, c] {
            const QString name = c->objectName();
            if (EntryPending && EntryElement == name + QStringLiteral("-ВХОД")) {
                // The pending mark is cleared before the entry is processed, so that the same
                // entry cannot be run a second time.
                EntryPending = false;
                CurrentElement = EntryElement;
                ButtonTekClick();
                // Processing the entry may have closed the form or asked for it to close; the
                // click itself is then dropped.
                if (m_closing || m_model.CloseAfterProcessing != 0)
                    return;
            }
            CurrentElement = name;
            ButtonTekClick();
        });
        return c;
    }
    case K::Panel: {
        auto *p = new Panel(m_client);
        p->caption->setFont(font);
        return p;
    }
    case K::Page: {
        // Made without a parent because addTab() takes the page over. The tab stays hidden until
        // syncElement() applies the element's tabVisible.
        auto *page = new QWidget;
        // Its size is the room of the components aligned on it.
        watch(page);
        m_notebook->addTab(page, e.value);
        m_notebook->setTabVisible(m_notebook->count() - 1, false);
        return page;
    }
    }
    return new QWidget(m_client);
}

// Finds a control by name, ignoring case; if names repeat, the first element wins. Both list sizes
// are checked because m_controls is shorter than the elements while createControls() is filling
// it. An unknown name gives null.
QWidget *TFormHard::control(const QString &name) const
{
    for (int i = 0; i < m_model.elements.size() && i < m_controls.size(); ++i)
        if (m_model.elements[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return m_controls[i];
    if (m_notebook && name.compare(QStringLiteral("PageControl1"), Qt::CaseInsensitive) == 0)
        return m_notebook;
    return nullptr;
}

// Turns the model's parent into a widget. A missing page falls back to the window, while a missing
// panel or no parent gives null, and callers must then keep the control hidden.
QWidget *TFormHard::parentWidget(const ElementParent &p) const
{
    switch (p.kind) {
    case ElementParent::Window: return m_client;
    case ElementParent::Page: {
        const FormElement *page = m_model.element(K::Page, p.number);
        return page ? m_controls[m_model.indexOf(page)] : m_client;
    }
    case ElementParent::Panel: {
        const FormElement *panel = m_model.element(K::Panel, p.number);
        return panel ? m_controls[m_model.indexOf(panel)] : nullptr;
    }
    case ElementParent::None: return nullptr;
    }
    return m_client;
}

// A database indicator shows its field of the input table's current row.
static QString indicatorText(const FormModel &m, const FormElement &e)
{
    const InputTable &t = m.inputTable;
    if (AllTrim(e.dataSource).compare(QStringLiteral("DataSourceTab"), Qt::CaseInsensitive) != 0 ||
        !t.sourceActive || !t.isOpen() || t.table->eof() || t.table->fieldIndex(AllTrim(e.dataField)) < 0)
        return QString();
    return t.table->text(AllTrim(e.dataField));
}

// The family and size replace those of the given font only when the element sets them. The four
// style flags always replace it, so a style absent from the element is switched off.
static QFont elementFont(const FormElement &e, QFont font)
{
    if (!e.fontName.isEmpty())
        font.setFamily(e.fontName);
    if (e.fontSize > 0)
        font.setPointSize(e.fontSize);
    font.setBold(e.fontStyle & FontStyle::Bold);
    font.setItalic(e.fontStyle & FontStyle::Italic);
    font.setUnderline(e.fontStyle & FontStyle::Underline);
    font.setStrikeOut(e.fontStyle & FontStyle::StrikeOut);
    return font;
}

// Copies one element to its control, and for some kinds copies back what the control made of it.
// An index outside m_controls is ignored.
void TFormHard::syncElement(int index)
{
    if (index < 0 || index >= m_controls.size())
        return;
    FormElement &e = m_model.elements[index];
    QWidget *c = m_controls[index];
    // The earlier flag is kept and restored at each exit, so a call made during a wider sync does
    // not let handlers write to the model before that sync has ended.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    // The notebook places and shows its own pages, so a page only gets its tab updated and skips
    // the parent, font and geometry steps below.
    if (e.kind == K::Page) {
        const int tab = m_notebook->indexOf(c);
        if (tab >= 0) {
            m_notebook->setTabText(tab, e.value);
            m_notebook->setTabVisible(tab, e.tabVisible);
            m_notebook->setTabEnabled(tab, e.enabled);
            m_notebook->setTabToolTip(tab, e.hintShown ? e.hint : QString());
        }
        m_syncing = wasSyncing;
        return;
    }
    QWidget *parent = parentWidget(e.parent);
    // Changing the parent hides a widget in Qt, and setVisible() at the end shows it again.
    // Installing the filter once more does no harm, as Qt keeps a single entry for it.
    if (c->parentWidget() != parent) {
        c->setParent(parent);
        if (parent)
            c->installEventFilter(this);
    }
    c->setEnabled(e.enabled);
    c->setToolTip(e.hintShown ? e.hint : QString());
    // A number input starts from its own font, so the Courier set in createControl() survives when
    // the element names no family. The others start from the interface font.
    if (e.kind != K::Picture && e.kind != K::Frame && e.kind != K::ArrowButton && e.kind != K::Panel)
        c->setFont(elementFont(e, e.kind == K::NumberInput ? c->font() : SystemWindow::interfaceFont()));
    switch (e.kind) {
    case K::Text:
    case K::DbIndicator: {
        auto *l = static_cast<QLabel *>(c);
        if (e.kind == K::Text)
            l->setText(e.value);
        else
            l->setText(indicatorText(m_model, e));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, ColorFromValue(e.colour));
        l->setPalette(pal);
        // The label is fitted to its new text and font, and its size is stored in the element,
        // because setGeometry() below takes the size from there.
        l->adjustSize();
        e.width = l->width();
        e.height = l->height();
        break;
    }
    case K::StringInput:
    case K::TemplateInput: {
        auto *l = static_cast<QLineEdit *>(c);
        l->setReadOnly(e.readOnly);
        // Zero means no limit of the element's own, and 32767 is the line edit's usual maximum.
        l->setMaxLength(e.maxLength > 0 ? e.maxLength : 32767);
        l->setEchoMode(e.passwordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
        if (e.kind == K::TemplateInput && !e.editMask.isEmpty()) {
            const QString mask = qtInputMask(e.editMask);
            // The converted mask is remembered as a property, so setInputMask() runs only when the
            // mask has changed and not on each sync.
            if (l->property("mask").toString() != mask) {
                l->setInputMask(mask);
                l->setProperty("mask", mask);
            }
        }
        // setText() moves the cursor to the end and clears the selection and undo history, so
        // equal text is left alone.
        if (l->text() != e.value)
            l->setText(e.value);
        // A mask or length limit can alter the text on the way in; reading it back keeps the
        // element equal to what is displayed.
        e.value = l->text();
        break;
    }
    case K::NumberInput: {
        auto *l = static_cast<TMaskEditN *>(c);
        l->setReadOnly(e.readOnly);
        if (l->editMask() != e.editMask)
            l->setEditMask(e.editMask);
        l->setMaxLength(e.maxLength > 0 ? e.maxLength : 32767);
        if (l->text() != e.value)
            l->setText(e.value);
        break;
    }
    case K::DateInput: {
        auto *d = static_cast<QDateEdit *>(c);
        // A date being typed is the clerk's until he leaves it: a processing
        // step that runs meanwhile must not show the taken date over it.
        if (auto *picker = qobject_cast<DatePicker *>(d); picker && picker->typing()) {
            e.date = d->date();
            break;
        }
        const QString format = e.longDateFormat ? QStringLiteral("d MMMM yyyy 'г.'") : QStringLiteral("dd.MM.yyyy");
        if (d->displayFormat() != format)
            d->setDisplayFormat(format);
        // An invalid date in the element leaves the control unchanged, and the line after takes
        // the control's date into the element.
        if (d->date() != e.date && e.date.isValid())
            d->setDate(e.date);
        e.date = d->date();
        break;
    }
    case K::List: {
        auto *cb = static_cast<QComboBox *>(c);
        QStringList current;
        for (int i = 0; i < cb->count(); ++i)
            current << cb->itemText(i);
        // Refilling the list also changes the edited text, so the value is compared and set only
        // afterwards. The sync flag keeps these passing texts from overwriting the element's
        // value.
        if (current != e.lines) {
            cb->clear();
            cb->addItems(e.lines);
        }
        if (cb->lineEdit()) {
            cb->lineEdit()->setMaxLength(e.maxLength > 0 ? e.maxLength : 32767);
            // With choiceOnly the text cannot be typed over, but a line can still be picked from
            // the list.
            cb->lineEdit()->setReadOnly(e.choiceOnly);
        }
        if (cb->currentText() != e.value)
            cb->setEditText(e.value);
        break;
    }
    case K::Editor: {
        auto *m = static_cast<QPlainTextEdit *>(c);
        m->setReadOnly(e.readOnly);
        QString text = e.value;
        // The editor gives its text back with single line feeds. Without this step a text with
        // "\r\n" would differ at each comparison and be set again, losing the cursor. The length
        // limit below therefore counts a line break as one character.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (e.maxLength > 0)
            text = text.left(e.maxLength);
        if (m->toPlainText() != text)
            m->setPlainText(text);
        break;
    }
    case K::Picture: {
        auto *l = static_cast<QLabel *>(c);
        // The file name last loaded is remembered, so the picture is read from disk only when the
        // name changes.
        if (!e.pictureFile.isEmpty() && l->property("file").toString() != e.pictureFile) {
            l->setPixmap(QPixmap(PathResolver::resolve(e.pictureFile)));
            l->setProperty("file", e.pictureFile);
        }
        l->setScaledContents(e.stretch);
        // With autoSize the picture's own size replaces the element's, and setGeometry() below
        // uses it.
        if (e.autoSize && !l->pixmap().isNull()) {
            e.width = l->pixmap().width();
            e.height = l->pixmap().height();
        }
        l->setToolTip(e.hintShown ? e.hint : QString());
        break;
    }
    case K::Frame:
        static_cast<QFrame *>(c)->setFrameStyle(e.frameLine ? (QFrame::Box | QFrame::Plain)
                                                            : (QFrame::Box | QFrame::Sunken));
        break;
    case K::ColourButton: {
        auto *b = static_cast<QPushButton *>(c);
        b->setText(e.value);
        if (!e.glyphFile.isEmpty())
            b->setIcon(QIcon(PathResolver::resolve(e.glyphFile)));
        b->setLayoutDirection(e.glyphLayout == 1 ? Qt::RightToLeft : Qt::LeftToRight);
        break;
    }
    case K::ArrowButton: {
        auto *u = static_cast<QSpinBox *>(c);
        // The upper bound is never below the lower: a minimum of 5 with a maximum of 0 gives the
        // range 5 to 5. The spin box then holds the position within it.
        u->setRange(e.minimum, std::max(e.minimum, e.maximum));
        u->setValue(e.position);
        break;
    }
    case K::CheckMark: {
        auto *b = static_cast<QCheckBox *>(c);
        b->setText(e.value);
        b->setChecked(e.checked);
        b->setLayoutDirection(e.boxRight ? Qt::RightToLeft : Qt::LeftToRight);
        break;
    }
    case K::Panel: {
        auto *p = static_cast<Panel *>(c);
        p->caption->setText(e.value);
        // Either bevel gives a frame and both give one 2 wide. Only an outer bevel of 1 looks
        // sunken; with outer 0 and inner 1 the panel is raised and 1 wide.
        p->setFrameShape(e.outerBevel || e.innerBevel ? QFrame::Panel : QFrame::NoFrame);
        p->setFrameShadow(e.outerBevel == 1 ? QFrame::Sunken : QFrame::Raised);
        p->setLineWidth(e.innerBevel && e.outerBevel ? 2 : 1);
        // An aligned panel's place comes from alignComponents().
        break;
    }
    case K::Page:
        break;
    }
    // Without tabStop these controls are passed over by Tab but still take the focus on a click.
    if (e.kind == K::Editor || e.kind == K::StringInput || e.kind == K::NumberInput ||
        e.kind == K::TemplateInput || e.kind == K::DateInput || e.kind == K::List ||
        e.kind == K::ColourButton || e.kind == K::ArrowButton || e.kind == K::CheckMark)
        c->setFocusPolicy(e.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    c->setGeometry(e.x, e.y, e.width, e.height);
    // A widget without a parent would open as a window of its own, so it stays hidden whatever the
    // element says.
    c->setVisible(e.visible && parent);
    m_syncing = wasSyncing;
}

// Shows the notebook's own font, place and page; the tabs' texts and states come from
// syncElement(). Does nothing when no notebook was made.
void TFormHard::syncNotebook()
{
    if (!m_notebook)
        return;
    const auto &nb = m_model.notebook;
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    QWidget *parent = parentWidget(nb.parent);
    if (m_notebook->parentWidget() != parent)
        m_notebook->setParent(parent);
    QFont f = SystemWindow::interfaceFont();
    if (!nb.fontName.isEmpty())
        f.setFamily(nb.fontName);
    if (nb.fontSize > 0)
        f.setPointSize(nb.fontSize);
    m_notebook->setFont(f);
    m_notebook->setToolTip(nb.hintShown ? nb.hint : QString());
    m_notebook->setGeometry(nb.x, nb.y, nb.width, nb.height);
    // Page 2 selects tab index 1. A number outside 1 to the tab count leaves the current tab as it
    // is. The change fires currentChanged, which the sync flag keeps from counting as an entry.
    if (nb.currentPage >= 1 && nb.currentPage <= m_notebook->count())
        m_notebook->setCurrentIndex(nb.currentPage - 1);
    m_notebook->setVisible(nb.visible && parent);
    m_syncing = wasSyncing;
}
