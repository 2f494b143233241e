/*
 * Runs the main window: it builds the menus, tool bar and status bar and holds the child windows
 * in an MDI area. Opening commands first set program-wide state such as WorkMode, ChooserMode or
 * Tag and then create a window by its class name through WindowRegistry. Editing commands travel
 * differently: relay sets a flag and runs the activation handler of the current child, which is
 * where the child gets to act on it. A table links items to the windows they need, and a registry
 * subscription keeps their enabled state up to date. On exit the children close from the newest to
 * the oldest, and one refusal stops the exit.
 */
#include "Tzelt_o.h"
#include "shell/HelpPage.h"
#include "WindowPlaces.h"

#include "CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/SystemWindow.h"
#include "shell/TableCopy.h"
#include "shell/TableWindow.h"
#include "shell/TFormVopr.h"
#include "shell/TKalendar.h"
#include "shell/TFormOpro.h"
#include "shell/Tperi.h"
#include "shell/Tcalc_f.h"
#include "platform/db/DbfTable.h"
#include "platform/os/SafeFile.h"
#include "shell/WindowRegistry.h"
#include "platform/os/PathResolver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// As a QPointer it turns null by itself when the window is destroyed. The constructor fills it
// only while it is empty, so a second window does not take it over.
QPointer<Tzelt_o> zelt_o;

namespace {

// Which registered windows a menu item or tool button needs; an item stays
// disabled until all of them are there.
struct ItemWindows {
    // This is the object name given in addItem, topCommand or addButton. A name that matches none
    // of them has no effect.
    const char *item;
    QStringList windows;
};
// Items not listed here are never disabled for a missing window. N8 and N5 name two windows
// because their handlers open one or the other depending on ChooserMode. The entry of "korsp" is a
// registered command rather than a window class; korspClick calls it by that name.
const QList<ItemWindows> &itemWindows()
{
    static const QList<ItemWindows> list = {
        {"N7", {"TDannForm"}},
        {"N8", {"TDannForm", "TFormPoOtd"}},
        {"N5", {"TDannForm", "TFormPoOtd"}},
        {"Albase", {"TFormProba"}},
        {"S_MenuTabA", {"TFormTab", "TFormNewTab"}},
        {"S_MenuO", {"TFormTab", "TFormNewTab", "TFormPoOtd"}},
        {"N45", {"TFormPrik"}},
        {"S_MenuRTab", {"TFormNewTab"}},
        {"N28", {"TFormJDoc"}},
        {"S_MenuOtc", {"TFormOtc"}},
        {"S_MenuStat", {"TFormPoDol"}},
        {"S_MenuPod", {"TFormPoOtd"}},
        {"N40", {"TFormPoOtd"}},
        {"S_MenuPraz", {"TFormSpr"}},
        {"S_MenuProd", {"TFormSpr"}},
        {"N18", {"TFormSpr"}},
        {"N61", {"TSpPolForm"}},
        {"korsp", {"Tzelt_o.korspClick"}},
        {"S_MenuUvol", {"TDannForm"}},
        {"S_MenuTel", {"TFormTel"}},
        {"Excel1", {"TFormExTab"}},
        {"S_MenuDbu", {"TFormFilesDB"}},
        {"N10", {"TFormUstpro"}},
        {"ToolButtonTel", {"TFormTel"}},
        {"ToolButtonDoc", {"TFormJDoc"}},
        {"ToolButtonOtc", {"TFormOtc"}},
        {"ToolButtonSpr", {"TSpPolForm"}},
        {"ToolButtonKall", {"TDannForm"}},
        {"ToolButtonTall", {"TFormTab", "TFormNewTab"}},
        {"ToolButtonTool", {"TFormUstpro"}},
        {"ToolButtonDbu", {"TFormFilesDB"}},
    };
    return list;
}

// An item without an entry in the table needs nothing and gives true.
bool itemWindowsRegistered(const QString &item)
{
    for (const auto &iw : itemWindows())
        if (item == QLatin1String(iw.item))
            for (const QString &w : iw.windows)
                if (!WindowRegistry::isRegistered(w))
                    return false;
    return true;
}

// Our own simple pictures for the tool buttons: a coloured tile with a
// short sign.
QIcon glyphIcon(const QString &glyph, const QColor &colour)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3, 3);
    QFont f = p.font();
    // A single sign gets 13 pixels, while longer ones such as "31" or "Ф=" get 9 to fit the tile
    // of 20.
    f.setPixelSize(glyph.size() > 1 ? 9 : 13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// One shared holder, written by setPrintCommandHook and read by N21Click. It is empty until a hook
// is set.
std::function<void()> &printHook()
{
    static std::function<void()> h;
    return h;
}

// The path is given in the program's own form and resolved first. A folder of that name does not
// count as a file.
bool systemFileExists(const QString &systemPath) { return QFileInfo(PathResolver::resolve(systemPath)).isFile(); }

} // namespace

Tzelt_o::Tzelt_o(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("zelt_o"));
    setWindowTitle(QStringLiteral("    QZV-ОТДЕЛ КАДРОВ 6.3"));
    resize(800, 558);
    setFont(QFont(QStringLiteral("MS Sans Serif")));

    // The area is created before the menus and buttons because their handlers work on it.
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    // A real activation runs the same handler as the relay.
    // (Windows on the common base hear their activation themselves.)
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow *sub) {
        // Qt also sends this signal with a null pointer when no sub-window is active any more.
        if (sub && !qobject_cast<SystemChild *>(sub->widget()))
            activateChild(sub->widget());
    });

    buildMenus();
    buildToolBar();
    buildStatusBar();

    // Creates a button that is never shown here but keeps its object name and click handler, so
    // the command can still be started through it. The first argument is the address of the member
    // that receives the button.
    auto hidden = [this](QPushButton **b, const char *name, const QString &caption, void (Tzelt_o::*h)()) {
        *b = new QPushButton(caption, this);
        (*b)->setObjectName(QString::fromLatin1(name));
        (*b)->hide();
        connect(*b, &QPushButton::clicked, this, h);
    };
    hidden(&Button1, "Button1", QStringLiteral("CopBas"), &Tzelt_o::Button1Click);
    hidden(&Button4, "Button4", QStringLiteral("TabViz"), &Tzelt_o::Button4Click);
    hidden(&Button2, "Button2", QStringLiteral("BDE"), &Tzelt_o::Button2Click);
    hidden(&Button3, "Button3", QStringLiteral("BDE2"), &Tzelt_o::Button3Click);

    // Windows registered later switch their items on through this callback. The direct call after
    // it covers those already registered, and it must follow the building of the items it looks
    // up.
    m_registrySubscription = WindowRegistry::subscribe([this] { refreshRegisteredItems(); });
    refreshRegisteredItems();
    if (!zelt_o)
        zelt_o = this;
}

Tzelt_o::~Tzelt_o()
{
    // The callback holds this pointer, so it has to go before the window is taken apart.
    WindowRegistry::unsubscribe(m_registrySubscription);
    // Child windows go while this is still the main window: their closing
    // handlers reach it through zelt_o (menu items, tool buttons).
    if (m_mdi)
        qDeleteAll(m_mdi->subWindowList());
}

// Creates a named menu action and adds it to m_items, where menuItem finds it. A null handler
// leaves the action without a command, and an empty shortcut sets none.
QAction *Tzelt_o::addItem(QMenu *menu, const char *name, const QString &caption, void (Tzelt_o::*handler)(),
                          const QString &shortcut)
{
    auto *a = new QAction(caption, menu);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    if (handler)
        connect(a, &QAction::triggered, this, handler);
    // A list window gives its items back when it closes; an item whose
    // window is not there stays disabled all the same.
    connect(a, &QAction::changed, this, [a] {
        // Switching the action off sends changed once more, but it is then disabled and the
        // condition fails, so the handler does not loop.
        if (a->isEnabled() && !itemWindowsRegistered(a->objectName()))
            a->setEnabled(false);
    });
    menu->addAction(a);
    m_items << a;
    return a;
}

void Tzelt_o::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // The action gets the plain name and the menu the name with "Menu" added, so
    // menuItem("S_MenuTab") finds the entry in the bar. Being in m_items, whole menus can be
    // switched on and off like single items.
    auto top = [this, bar](const char *name, const QString &caption) {
        QMenu *m = bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        m_items << m->menuAction();
        return m;
    };
    // An entry of the bar that runs a command directly. It does not pass through addItem, so the
    // changed handler set there is not attached to it.
    auto topCommand = [this, bar](const char *name, const QString &caption, void (Tzelt_o::*h)()) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, h);
        m_items << a;
    };

    QMenu *help = top("S_MenuPom", QStringLiteral("    Помощь    "));
    MainMenu1 = help;
    addItem(help, "S_MenuHelp", QStringLiteral("Помощь"), &Tzelt_o::S_MenuHelpClick, QStringLiteral("F1"));
    help->addSeparator()->setEnabled(false);
    addItem(help, "S_MenuPro", QStringLiteral("О программе ..."), &Tzelt_o::S_MenuProClick);
    QMenu *lang = help->addMenu(QStringLiteral("Язык интерфеса"));
    lang->setObjectName(QStringLiteral("N70Menu"));
    lang->menuAction()->setObjectName(QStringLiteral("N70"));
    m_items << lang->menuAction();
    addItem(lang, "N71", QStringLiteral("Русский"), &Tzelt_o::N71Click);
    addItem(lang, "N73", QStringLiteral("Узбекский"), &Tzelt_o::N73Click);
    addItem(lang, "N72", QStringLiteral("Английский"), &Tzelt_o::N72Click);
    help->addSeparator();
    addItem(help, "S_MenuExit", QStringLiteral("Выход"), &Tzelt_o::S_MenuExitClick, QStringLiteral("Alt+F4"));

    QMenu *kadr = top("S_MenuKadr", QStringLiteral("    Кадры    "));
    addItem(kadr, "N7", QStringLiteral("Общая картотека"), &Tzelt_o::N7Click);
    addItem(kadr, "N8", QStringLiteral(" ...  по отделам"), &Tzelt_o::N8Click);
    addItem(kadr, "N5", QStringLiteral(" ... по группам"), &Tzelt_o::N5Click);
    kadr->addSeparator();
    addItem(kadr, "Albase", QStringLiteral("Общие базы"), &Tzelt_o::AlbaseClick);

    QMenu *tab = top("S_MenuTab", QStringLiteral("    Табеля    "));
    addItem(tab, "S_MenuTabA", QStringLiteral("Табель общий"), &Tzelt_o::S_MenuTabAClick);
    addItem(tab, "S_MenuO", QStringLiteral(" ... по отделам"), &Tzelt_o::S_MenuOClick);
    addItem(tab, "N45", QStringLiteral(" ... по группам"), &Tzelt_o::N45Click);
    tab->addSeparator();
    addItem(tab, "S_MenuRTab", QStringLiteral("Создать"), &Tzelt_o::S_MenuRTabClick);

    topCommand("N28", QStringLiteral("     Документы     "), &Tzelt_o::N28Click);
    topCommand("S_MenuOtc", QStringLiteral("    Отчеты    "), &Tzelt_o::S_MenuOtcClick);

    QMenu *spr = top("S_MenuSpr", QStringLiteral("     Справочники     "));
    addItem(spr, "S_MenuStat", QStringLiteral("Штатное расписание"), &Tzelt_o::S_MenuStatClick);
    addItem(spr, "S_MenuPod", QStringLiteral("Отделы"), &Tzelt_o::S_MenuPodClick);
    addItem(spr, "N40", QStringLiteral("Группы отделов"), &Tzelt_o::N40Click);
    addItem(spr, "S_MenuPraz", QStringLiteral("Праздники"), &Tzelt_o::S_MenuPrazClick);
    addItem(spr, "S_MenuProd", QStringLiteral("Календари"), &Tzelt_o::S_MenuProdClick);
    addItem(spr, "N18", QStringLiteral("Продолжительность "), &Tzelt_o::N18Click);
    addItem(spr, "N61", QStringLiteral("Справочники пользователя"), &Tzelt_o::N61Click);
    spr->addSeparator();
    addItem(spr, "korsp", QStringLiteral("Корректировка списков"), &Tzelt_o::korspClick);
    addItem(spr, "S_MenuUvol", QStringLiteral("Архив уволенных"), &Tzelt_o::S_MenuUvolClick);

    QMenu *edit = top("S_MenuPrav", QStringLiteral("    Правка    "));
    addItem(edit, "N19", QStringLiteral("Продолжить поиск"), &Tzelt_o::N19Click, QStringLiteral("Shift+F7"));
    edit->addSeparator();
    addItem(edit, "N29", QStringLiteral("Фильтр"), &Tzelt_o::N29Click, QStringLiteral("F6"));
    addItem(edit, "N49", QStringLiteral("Точный фильтр по значению"), &Tzelt_o::N49Click);
    addItem(edit, "N30", QStringLiteral("Отменить фильтр"), &Tzelt_o::N30Click, QStringLiteral("Shift+F6"));
    edit->addSeparator();
    addItem(edit, "N24", QStringLiteral("Вырезать"), &Tzelt_o::N24Click, QStringLiteral("Ctrl+X"));
    addItem(edit, "N25", QStringLiteral("Копировать"), &Tzelt_o::N25Click, QStringLiteral("Ctrl+C"));
    addItem(edit, "N26", QStringLiteral("Редактировать"), &Tzelt_o::N26Click, QStringLiteral("Ctrl+R"));
    addItem(edit, "N27", QStringLiteral("Вставить"), &Tzelt_o::N27Click, QStringLiteral("Ctrl+V"));

    QMenu *serv = top("S_MenuServ", QStringLiteral("    Сервис    "));
    addItem(serv, "S_MenuCalc", QStringLiteral("Калькулятор "), &Tzelt_o::S_MenuCalcClick, QStringLiteral("Alt+C"));
    addItem(serv, "S_MenuTel", QStringLiteral("Телефонная книжка"), &Tzelt_o::S_MenuTelClick);
    addItem(serv, "S_MenuKal", QStringLiteral("Календарь"), &Tzelt_o::S_MenuKalClick, QStringLiteral("Alt+Q"));
    addItem(serv, "S_MenuPeri", QStringLiteral("Расчетный месяц"), &Tzelt_o::S_MenuPeriClick);
    serv->addSeparator();
    addItem(serv, "N21", QStringLiteral("Печать"), &Tzelt_o::N21Click, QStringLiteral("F5"));
    // The same handler serves ToolButtonExc, so the menu and the tool bar take one path to the
    // export.
    addItem(serv, "N22", QStringLiteral("Экспорт в Excel"), &Tzelt_o::ToolButton24Click);
    addItem(serv, "Excel1", QStringLiteral("Импорт из Excel"), &Tzelt_o::Excel1Click);
    serv->addSeparator();
    addItem(serv, "S_MenuDbu", QStringLiteral("Прочие базы"), &Tzelt_o::S_MenuDbuClick);
    addItem(serv, "N10", QStringLiteral("Установки программы"), &Tzelt_o::N10Click);

    QMenu *win = top("S_MenuOkn", QStringLiteral("    Окна    "));
    addItem(win, "S_MenuKas", QStringLiteral("Каскад"), &Tzelt_o::S_MenuKasClick);
    addItem(win, "S_MenuMoz", QStringLiteral("Мозаика"), &Tzelt_o::S_MenuMozClick);
    addItem(win, "N11", QStringLiteral("Следующее"), &Tzelt_o::N11Click);
    addItem(win, "N12", QStringLiteral("Предыдущее"), &Tzelt_o::N12Click);
    addItem(win, "S_MenuClo", QStringLiteral("Закрыть"), &Tzelt_o::S_MenuCloClick, QStringLiteral("Ctrl+F4"));
    addItem(win, "S_MenuCloAl", QStringLiteral("Закрыть все окна"), &Tzelt_o::S_MenuCloAlClick);
}

// Creates the button, adds it to the bar and to m_buttons, and stores it in the given member. The
// object name is what toolButton and the table of needed windows go by.
QToolButton *Tzelt_o::addButton(QToolButton **member, const char *name, const QString &hint, const QString &glyph,
                                void (Tzelt_o::*handler)())
{
    static const QColor colours[] = {QColor(0xb0, 0x30, 0x30), QColor(0x2f, 0x6f, 0xb0), QColor(0x3a, 0x8a, 0x3a),
                                     QColor(0x8a, 0x5a, 0x20), QColor(0x60, 0x40, 0x90)};
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // The colour follows the number of buttons made so far: the first has index 0 and the sixth
    // again 5 % 5 = 0. A button inserted in the middle therefore shifts the colours of those after
    // it.
    b->setIcon(glyphIcon(glyph, colours[m_buttons.size() % 5]));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(25, 25);
    connect(b, &QToolButton::clicked, this, handler);
    ToolBar1->addWidget(b);
    m_buttons << b;
    *member = b;
    return b;
}

void Tzelt_o::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBarZelt"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFixedHeight(29);
    // The buttons reuse the menu handlers where there is one: "Удалить" runs the same N24Click as
    // Ctrl+X, "Добавить" the same N27Click as Ctrl+V. A change to such a handler affects both
    // places.
    addButton(&ToolButtonDel, "ToolButtonDel", QStringLiteral("Удалить"), QStringLiteral("✕"), &Tzelt_o::N24Click);
    addButton(&ToolButtonCop, "ToolButtonCop", QStringLiteral("Копировать"), QStringLiteral("Кп"), &Tzelt_o::N25Click);
    addButton(&ToolButtonEdi, "ToolButtonEdi", QStringLiteral("Редактировать"), QStringLiteral("✎"), &Tzelt_o::N26Click);
    addButton(&ToolButtonNew, "ToolButtonNew", QStringLiteral("Добавить"), QStringLiteral("+"), &Tzelt_o::N27Click);
    addButton(&ToolButtonInd, "ToolButtonInd", QStringLiteral("Индексы"), QStringLiteral("↕"), &Tzelt_o::ToolButtonIndClick);
    addButton(&ToolButtonFin, "ToolButtonFin", QStringLiteral("Продолжить поиск Shift+F7"), QStringLiteral("»"), &Tzelt_o::N19Click);
    addButton(&ToolButtonFil, "ToolButtonFil", QStringLiteral("Фильтр  F6"), QStringLiteral("Ф"), &Tzelt_o::N29Click);
    addButton(&ToolButtonFilZ, "ToolButtonFilZ", QStringLiteral("Точный фильтр по значению"), QStringLiteral("Ф="), &Tzelt_o::N49Click);
    addButton(&ToolButtonFilN, "ToolButtonFilN", QStringLiteral("Отменить фильтр  Shift+F6"), QStringLiteral("Ф-"), &Tzelt_o::N30Click);
    addButton(&ToolButtonPri, "ToolButtonPri", QStringLiteral("Печать F5"), QStringLiteral("П"), &Tzelt_o::N21Click);
    addButton(&ToolButtonExc, "ToolButtonExc", QStringLiteral("Экспорт в Exel"), QStringLiteral("X"), &Tzelt_o::ToolButton24Click);
    addButton(&ToolButtonPer, "ToolButtonPer", QStringLiteral("Расчетный месяц"), QStringLiteral("М"), &Tzelt_o::S_MenuPeriClick);
    addButton(&ToolButtonCal, "ToolButtonCal", QStringLiteral("Калькулятор Alt+C"), QStringLiteral("±"), &Tzelt_o::S_MenuCalcClick);
    addButton(&ToolButtonTel, "ToolButtonTel", QStringLiteral("Телефонная книжка"), QStringLiteral("☎"), &Tzelt_o::S_MenuTelClick);
    addButton(&ToolButtonKal, "ToolButtonKal", QStringLiteral(" Календарь Alt+Q"), QStringLiteral("31"), &Tzelt_o::S_MenuKalClick);
    addButton(&ToolButtonDoc, "ToolButtonDoc", QStringLiteral("Документы"), QStringLiteral("Д"), &Tzelt_o::N28Click);
    addButton(&ToolButtonOtc, "ToolButtonOtc", QStringLiteral("Отчеты"), QStringLiteral("О"), &Tzelt_o::S_MenuOtcClick);
    addButton(&ToolButtonSpr, "ToolButtonSpr", QStringLiteral("Справочники пользователя"), QStringLiteral("С"), &Tzelt_o::N61Click);
    addButton(&ToolButtonKall, "ToolButtonKall", QStringLiteral("Общая картотека"), QStringLiteral("К"), &Tzelt_o::N7Click);
    addButton(&ToolButtonTall, "ToolButtonTall", QStringLiteral("Табель общий"), QStringLiteral("Т"), &Tzelt_o::S_MenuTabAClick);
    addButton(&ToolButtonTool, "ToolButtonTool", QStringLiteral("Установки программы"), QStringLiteral("⚙"), &Tzelt_o::N10Click);
    addButton(&ToolButtonDbu, "ToolButtonDbu", QStringLiteral("Прочие базы"), QStringLiteral("Б"), &Tzelt_o::S_MenuDbuClick);
    addButton(&ToolButtonWin, "ToolButtonWin", QStringLiteral("Запомнить размер и местоположение окна"), QStringLiteral("▣"),
              &Tzelt_o::ToolButton27Click);

    QFont boxFont(QStringLiteral("MS Sans Serif"));
    boxFont.setPixelSize(13);
    CheckBox1 = new QCheckBox(QStringLiteral("  Поиск от начала "), ToolBar1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setFont(boxFont);
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("  в тексте"), ToolBar1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setFont(boxFont);
    // Connected only after both boxes exist and CheckBox1 has its initial tick. Earlier, that tick
    // would run CheckBox1Click, which uses CheckBox2.
    connect(CheckBox1, &QCheckBox::toggled, this, &Tzelt_o::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &Tzelt_o::CheckBox2Click);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(CheckBox1);
    ToolBar1->addWidget(CheckBox2);
    Label2 = new QLabel(QStringLiteral(".      ."), ToolBar1);
    Label2->setObjectName(QStringLiteral("Label2"));
    ToolBar1->addWidget(Label2);
    ToolBar1->addSeparator();
}

void Tzelt_o::buildStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The widths are minimums for the three panels. Panel 1 shows the accounting period, and Tperi
    // passes that index when it sets the text.
    const int widths[3] = {150, 450, 200};
    const QString texts[3] = {QStringLiteral("Trelmos"), QStringLiteral("Расчетный месяц: "), QString()};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(texts[i], StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(m_panels[i]);
    }
    // The progress panel stands over the client area above the status bar,
    // in no layout: showing and hiding it moves no window of the area.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1 = panel;
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    Panel1->hide();
}

// Searches by object name, top-level menus included, and returns null when there is no such item,
// so callers have to check.
QAction *Tzelt_o::menuItem(const QString &name) const
{
    for (QAction *a : m_items)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QToolButton *Tzelt_o::toolButton(const QString &name) const
{
    for (QToolButton *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QList<QAction *> Tzelt_o::menuItems() const { return m_items; }
QList<QToolButton *> Tzelt_o::toolButtons() const { return m_buttons; }

QString Tzelt_o::statusText(int panel) const
{
    // An index outside 0 to 2 reads as empty text, and setStatusText ignores it in the same way.
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

void Tzelt_o::setStatusText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 3)
        m_panels[panel]->setText(text);
}

// An item is enabled only when all its windows are registered: with TDannForm but without
// TFormPoOtd, N7 is on while N8 stays off. Names are looked up among the menu items first and then
// among the tool buttons.
void Tzelt_o::refreshRegisteredItems()
{
    for (const auto &iw : itemWindows()) {
        bool ok = true;
        for (const QString &w : iw.windows)
            ok = ok && WindowRegistry::isRegistered(w);
        const QString name = QString::fromLatin1(iw.item);
        if (QAction *a = menuItem(name))
            a->setEnabled(ok);
        else if (QToolButton *b = toolButton(name))
            b->setEnabled(ok);
    }
}

// A new hook replaces the former one, and an empty function switches it off, as N21Click tests it
// before the call.
void Tzelt_o::setPrintCommandHook(std::function<void()> hook) { printHook() = std::move(hook); }

// ---- child windows ----

QMdiSubWindow *Tzelt_o::addChild(QWidget *window)
{
    // A null window is let through, so the result of a failed creation can be passed on without a
    // check.
    if (!window)
        return nullptr;
    if (auto *existing = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return existing; // the window placed itself
    // The window and its frame are both deleted on closing. Code that keeps a pointer to either
    // past that point needs a QPointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A window that gave itself a size and place keeps them, frame added,
    // inside the client area.
    const bool sized = window->testAttribute(Qt::WA_Resized);
    // Taken before addSubWindow, which gives the window a new parent and lets the frame decide its
    // geometry.
    const QRect own(window->pos(), window->size());
    QMdiSubWindow *sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    if (sized) {
        ShowSubWindowAt(sub, own, SubWindowPlace::OfTheWindow);
    } else {
        // The area chooses the place of one without a size; maximised, it
        // fills the area as it is.
        ShowSubWindowAt(sub, QRect());
        // Only a window that is not maximised is moved or shrunk to fit the visible part of the
        // area.
        if (!sub->isMaximized())
            sub->setGeometry(FitIntoClientArea(sub->geometry(), m_mdi->viewport()->size()));
    }
    return sub;
}

QWidget *Tzelt_o::currentChild() const
{
    // The current sub-window stays known while the application is inactive, when activeSubWindow
    // would give null. A relayed command thus still finds its target.
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

// Creates a window by class name and makes sure it sits in the MDI area. Returns the window
// itself, not its frame, or null when the registry created nothing.
QWidget *Tzelt_o::openChildWindow(const QString &className)
{
    QWidget *w = WindowRegistry::create(className, this);
    // A window may already have placed itself while being created. addChild recognises that by its
    // QMdiSubWindow parent, and the second branch makes the same test for widgets with a window
    // flag.
    if (w && !w->isWindow())
        addChild(w);
    else if (w && !qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        addChild(w);
    return w;
}

// True says only that something was presented, not what the user decided in it. Button4Click
// relies on this to stop when there was nothing to show.
bool Tzelt_o::runModalWindow(const QString &className)
{
    return WindowRegistry::runModal(WindowRegistry::create(className, this)) != WindowRegistry::Presented::Nothing;
}

// For windows that live outside the MDI area. They are not modal, so the call returns while the
// window is still open.
QWidget *Tzelt_o::openFreeWindow(const QString &className)
{
    QWidget *w = WindowRegistry::create(className, this);
    if (w) {
        // Without the window flag the widget would appear as a part of the main window instead of
        // a window of its own.
        if (!w->isWindow())
            w->setWindowFlags(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        w->raise();
    }
    return w;
}

// Stops at the first child that refuses to close. Children created after it are closed by then,
// older ones are still open, and the caller must give up its own closing.
bool Tzelt_o::closeAllChildren()
{
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (qsizetype i = subs.size() - 1; i >= 0; --i) {
        // The list is a copy, and closing one window may delete others in it. The guarded pointer
        // turns null for those, and they are skipped.
        QPointer<QMdiSubWindow> sub(subs.at(i));
        if (sub && !sub->close())
            return false;
    }
    return true;
}

// Runs a child's activation handler even when it is already active, which is how relayed commands
// and changed search options reach it.
void Tzelt_o::activateChild(QWidget *window)
{
    if (!window)
        return;
    if (auto *child = qobject_cast<SystemChild *>(window)) {
        child->activateWindowHandler();
        return;
    }
    // Other windows are reached by name through the meta-object. FormActivate must be a slot or
    // invokable there; without it nothing happens and nothing is reported. The direct connection
    // makes the handler finish before this call returns.
    const QMetaObject *mo = window->metaObject();
    if (mo->indexOfMethod("FormActivate()") >= 0)
        QMetaObject::invokeMethod(window, "FormActivate", Qt::DirectConnection);
}

// The flag has to be set before the activation, since the handler runs inside that call. With no
// child open the flag is still set, but no handler runs here.
void Tzelt_o::relay(int *flag)
{
    Relay::set(flag);
    activateChild(currentChild());
}

void Tzelt_o::relay(Relay::Flag flag)
{
    Relay::set(flag);
    activateChild(currentChild());
}

// ---- window events ----

void Tzelt_o::closeEvent(QCloseEvent *event)
{
    // Closing through the window manager behaves like "Выход": children go
    // first, last to first, and one that refuses keeps the program open.
    if (!m_closing && !closeAllChildren()) {
        // m_closing is set by S_MenuExitClick, which has closed the children already, so they are
        // not asked a second time.
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void Tzelt_o::changeEvent(QEvent *event)
{
    // The event also arrives when the window loses activation; the test of isActiveWindow lets
    // only the gain through.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Tzelt_o::showEvent(QShowEvent *event)
{
    // The activation may thus run twice, once from changeEvent and once from the timer, so
    // FormActivate has to bear repetition. The timer is bound to this window and is dropped if the
    // window goes first.
    QMainWindow::showEvent(event);
    // Not every platform activates a window when it is shown (offscreen
    // does not always): the first activation must run all the same.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

// ---- menu commands ----

void Tzelt_o::S_MenuHelpClick() { HelpPage::open(); }

void Tzelt_o::S_MenuProClick()
{
    TFormOpro about(this);
    about.exec();
}

void Tzelt_o::S_MenuExitClick()
{
    if (!closeAllChildren())
        return;
    // Set only after the children have closed. It tells closeEvent to go straight to FormClose.
    m_closing = true;
    close();
}

// Three lists share the class TDannForm, and WorkMode tells them apart: "ka" here, "kao" and "kag"
// in the next two commands. The mode is set first so that it is in place when the window is
// created.
void Tzelt_o::N7Click()
{
    WorkMode = QStringLiteral("ka");
    openChildWindow(QStringLiteral("TDannForm"));
}

// With ChooserMode 0 the way leads through the department window. The directory commands below set
// it to 4, 2 or 3, and while such a value stands the card list opens directly. N5Click follows the
// same rule.
void Tzelt_o::N8Click()
{
    WorkMode = QStringLiteral("kao");
    openChildWindow(ChooserMode == 0 ? QStringLiteral("TFormPoOtd") : QStringLiteral("TDannForm"));
}

void Tzelt_o::N5Click()
{
    WorkMode = QStringLiteral("kag");
    openChildWindow(ChooserMode == 0 ? QStringLiteral("TFormPoOtd") : QStringLiteral("TDannForm"));
}

void Tzelt_o::AlbaseClick()
{
    WorkMode = QStringLiteral("sa");
    openChildWindow(QStringLiteral("TFormProba"));
}

// WorkMode must be set before the call, because Button4Click picks the window to open by it.
// S_MenuOClick shares that path with "tao".
void Tzelt_o::S_MenuTabAClick()
{
    WorkMode = QStringLiteral("tav");
    Button4Click();
}

void Tzelt_o::S_MenuOClick()
{
    WorkMode = QStringLiteral("tao");
    Button4Click();
}

void Tzelt_o::N45Click() { runModalWindow(QStringLiteral("TFormPrik")); }

// PeriodMonth "03" and PeriodYear "2024" give "T0324.DBF". The name has no folder: callers put
// DataPath before it for the shared table and use it bare for the local one.
QString Tzelt_o::timesheetTableName() const
{
    return QStringLiteral("T") + PeriodMonth + PeriodYear.right(2) + QStringLiteral(".DBF");
}

void Tzelt_o::N28Click() { openChildWindow(QStringLiteral("TFormJDoc")); }
void Tzelt_o::S_MenuOtcClick() { openChildWindow(QStringLiteral("TFormOtc")); }

void Tzelt_o::S_MenuStatClick()
{
    ChooserMode = 4;
    openChildWindow(QStringLiteral("TFormPoDol"));
}

// WorkMode is cleared so that the mode of an earlier command does not carry over into the
// directory. ChooserMode 2 here and 3 in N40Click distinguish two uses of the same window class.
void Tzelt_o::S_MenuPodClick()
{
    WorkMode.clear();
    ChooserMode = 2;
    openChildWindow(QStringLiteral("TFormPoOtd"));
}

void Tzelt_o::N40Click()
{
    WorkMode.clear();
    ChooserMode = 3;
    openChildWindow(QStringLiteral("TFormPoOtd"));
}

// One window class serves three reference books, and Tag says which one is wanted. A Tag other
// than 0 means that one is still in use, so a second request does nothing, and neither does one
// whose file is missing.
void Tzelt_o::openReferenceBook(int tag, const QString &file)
{
    if (Tag != 0 || !systemFileExists(DataPath + file))
        return;
    // Set before the creation, so the value is there while TFormSpr is being built.
    Tag = tag;
    if (!openChildWindow(QStringLiteral("TFormSpr")))
        Tag = 0; // nothing opened, so nothing will give it back
}

void Tzelt_o::S_MenuPrazClick() { openReferenceBook(11, QStringLiteral("PRAZ.DBF")); }
void Tzelt_o::S_MenuProdClick() { openReferenceBook(12, QStringLiteral("KAL.DBF")); }
void Tzelt_o::N18Click() { openReferenceBook(13, QStringLiteral("PROD.DBF")); }
void Tzelt_o::N61Click() { openChildWindow(QStringLiteral("TSpPolForm")); }
// The registry entry acts as a command here: it is called for its effect, and the result is
// neither used nor placed in the area.
void Tzelt_o::korspClick() { WindowRegistry::create(QStringLiteral("Tzelt_o.korspClick"), this); }

void Tzelt_o::S_MenuUvolClick()
{
    WorkMode = QStringLiteral("arx");
    openChildWindow(QStringLiteral("TDannForm"));
}

// These commands touch no data themselves. Each sets its flag and activates the current child, so
// what happens depends on the window in front.
void Tzelt_o::N19Click() { relay(Relay::FindNext); }
void Tzelt_o::N29Click() { relay(Relay::Filter); }
void Tzelt_o::N49Click() { relay(Relay::ExactFilter); }
void Tzelt_o::N30Click() { relay(Relay::CancelFilter); }
void Tzelt_o::N24Click() { relay(Relay::Confirm); }
void Tzelt_o::N25Click() { relay(Relay::Copy); }
void Tzelt_o::N26Click() { relay(Relay::Edit); }
void Tzelt_o::N27Click() { relay(Relay::Add); }
void Tzelt_o::ToolButtonIndClick() { relay(Relay::Index); }
void Tzelt_o::ToolButton27Click() { relay(Relay::SaveWindow); }

void Tzelt_o::S_MenuCalcClick() { ShowCalculator(); }
void Tzelt_o::S_MenuTelClick() { openChildWindow(QStringLiteral("TFormTel")); }
void Tzelt_o::S_MenuKalClick() { ShowCalendar(); }

void Tzelt_o::S_MenuPeriClick()
{
    // Tperi accepts a choice only in this mode and clears it again when it closes.
    WorkMode = QStringLiteral("per");
    Tperi period(this);
    period.exec();
}

void Tzelt_o::N21Click()
{
    // The receiver fills the column model afresh.
    if (printHook())
        printHook()();
    // Comes after the hook, so the column model is ready before the child reacts to the print
    // flag.
    relay(Relay::Print);
}

// Export takes the print path: the Excel flag is set first, then N21Click runs the hook, sets the
// print flag and activates the child. The child is activated once, after both flags have been set.
void Tzelt_o::ToolButton24Click()
{
    Relay::set(Relay::Excel);
    N21Click();
}

void Tzelt_o::Excel1Click() { runModalWindow(QStringLiteral("TFormExTab")); }
void Tzelt_o::S_MenuDbuClick() { openChildWindow(QStringLiteral("TFormFilesDB")); }
void Tzelt_o::N10Click() { runModalWindow(QStringLiteral("TFormUstpro")); }

void Tzelt_o::S_MenuKasClick() { m_mdi->cascadeSubWindows(); }
void Tzelt_o::S_MenuMozClick() { m_mdi->tileSubWindows(); }

void Tzelt_o::N11Click()
{
    if (m_mdi->currentSubWindow())
        m_mdi->activateNextSubWindow();
}

void Tzelt_o::N12Click()
{
    if (m_mdi->currentSubWindow())
        m_mdi->activatePreviousSubWindow();
}

// Acts on the current child alone; with none open the command does nothing.
void Tzelt_o::S_MenuCloClick()
{
    if (QMdiSubWindow *sub = m_mdi->currentSubWindow())
        sub->close();
}

void Tzelt_o::S_MenuCloAlClick() { closeAllChildren(); }

// The two search options exclude each other; each change lets the active
// list read them again.
void Tzelt_o::CheckBox1Click()
{
    // Unticking this box ticks the other, whose toggled signal runs CheckBox2Click. That sets this
    // box to the state it already has, which sends no signal, so the exchange ends there. Both
    // handlers activate the child, so one click runs its handler twice.
    CheckBox2->setChecked(!CheckBox1->isChecked());
    activateChild(currentChild());
}

void Tzelt_o::CheckBox2Click()
{
    CheckBox1->setChecked(!CheckBox2->isChecked());
    activateChild(currentChild());
}

// ---- hidden commands ----

void Tzelt_o::S_MenuRTabClick()
{
    // The computation rewrites the shared month table and the cards' marks.
    if (StationNumber.isEmpty()) {
        Seams::showMessage(QStringLiteral(" Режим для только просмотра "));
        return;
    }
    // Uses the period held in memory, whereas Button4Click reads it from the settings again.
    const QString name = timesheetTableName();
    if (!systemFileExists(DataPath + name)) {
        // No table yet, so no manual changes to lose: straight to the
        // computation, which hands its table to the data folder on closing.
        openFreeWindow(QStringLiteral("TFormNewTab"));
        return;
    }
    // A month table that cannot be written is said before the question:
    // the computation could never replace it.
    if (!WritableOrTold(DataPath, name))
        return;
    const QString yy = PeriodYear.right(2);
    // Only the answer 1 goes on to the computation; any other result leaves the existing table as
    // it is.
    if (AskQuestion(QStringLiteral("Табель T") + PeriodMonth + yy + QStringLiteral(" уже расчитан"),
                    QStringLiteral("Ручные изменения будут потеряны"), QStringLiteral(" Продолжить новый расчет? "),
                    QString()) != 1)
        return;
    openFreeWindow(QStringLiteral("TFormNewTab"));
}

// A copy not made is told there; the older local copy stays as it was.
void Tzelt_o::Button1Click() { (void)CopyTableToWorkFolder(CopyTableName); }

// Opens the timesheet of the accounting month for both S_MenuTabAClick and S_MenuOClick. If the
// shared table is missing, it is first computed in a modal window and copied to the data folder.
// The station must have a number, as this path may write shared data.
void Tzelt_o::Button4Click()
{
    if (StationNumber.isEmpty()) {
        Seams::showMessage(QStringLiteral(" Режим для только просмотра "));
        return;
    }
    // Cut by position: "032024" gives "03" and "2024". It must precede timesheetTableName, which
    // builds the name from these two values.
    const QString period = ReadSetupValue(QStringLiteral("!l!"));
    PeriodMonth = period.mid(0, 2);
    PeriodYear = period.mid(2, 4);
    const QString name = timesheetTableName();
    if (!systemFileExists(DataPath + name)) {
        // If no computation window could be presented, there is nothing to open and the command
        // ends.
        if (!runModalWindow(QStringLiteral("TFormNewTab")))
            return;
        // The bare name resolves to the local table, the one with DataPath to the shared one.
        const QString local = PathResolver::resolve(name);
        const QString shared = PathResolver::resolve(DataPath + name);
        // The shared table is replaced only while nobody else holds it.
        DbfTable held;
        // A shared table that does not exist counts as free without an attempt to open it. The
        // file is tested again because another station may have made it while the modal window was
        // open.
        const bool free = !QFileInfo(shared).isFile() || held.open(DataPath, name, OpenMode::Exclusive);
        QString error;
        // The copy needs a free target and a local table; if either is lacking, it is skipped
        // without a message. A failed copy is reported, and the window below is opened all the
        // same.
        if (free && QFileInfo(local).isFile() && !SafeFile::copyAtomic(local, shared, &error))
            Seams::showMessage(error);
    }
    // The general timesheet opens directly. By departments, the department window comes first,
    // unless ChooserMode shows that it is set for another use.
    if (WorkMode == u"tav")
        openChildWindow(QStringLiteral("TFormTab"));
    else if (ChooserMode == 0)
        openChildWindow(QStringLiteral("TFormPoOtd"));
    else
        openChildWindow(QStringLiteral("TFormTab"));
}
