/*
 * Builds a dialog holding a three-level tree: one root, a branch per group of orders and the
 * orders as leaves. The texts come from a constant list, and FormCreate turns them into tree items
 * once the constructor has made the widgets. No selection or click in the tree is connected to
 * anything; only the button acts, closing the dialog.
 */
#include "timesheet/TFormPrik.h"

#include "shell/WindowRegistry.h"

#include <QHeaderView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

struct Branch
{
    // Points at string literals, so nothing is owned or freed; FormCreate decodes the bytes as
    // UTF-8, the encoding the literals must have.
    const char *title;
    QList<const char *> leaves;
};

const QList<Branch> &tree()
{
    static const QList<Branch> branches = {
        {"Приказы по личному составу",
         {"О приеме на работу", "О переводе на другую работу", "О предоставлении отпуска",
          "О направлении в командировку", "О поощрении", "О прекращении трудового договора"}},
        {"Приказы по основной деятельности",
         {"Об утверждении штатного расписания", "Об утверждении графика отпусков",
          "Об учете рабочего времени"}},
    };
    return branches;
}

} // namespace

TFormPrik::TFormPrik(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormPrik"));
    setWindowTitle(QStringLiteral("Приказы"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BitBtn1 = new QPushButton(QStringLiteral("Закрыть"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    // Must come last, since FormCreate fills TreeView1.
    FormCreate();
}

void TFormPrik::Register()
{
    WindowRegistry::registerWindow(QStringLiteral("TFormPrik"),
                                   [](QWidget *main) -> QWidget * { return new TFormPrik(main); });
}

void TFormPrik::FormCreate()
{
    SystemWindow::applyInterfaceFont(this);
    resize(420, 360);
    // Emptying the tree first keeps a repeated call from adding a second root.
    TreeView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, {QStringLiteral("Приказы")});
    for (const Branch &b : tree()) {
        // Each item belongs to the parent passed to it, so the tree deletes them all.
        auto *branch = new QTreeWidgetItem(root, {QString::fromUtf8(b.title)});
        for (const char *leaf : b.leaves)
            new QTreeWidgetItem(branch, {QString::fromUtf8(leaf)});
    }
    // Expanding works on the items present, so it follows the filling.
    TreeView1->expandAll();
    TreeView1->setCurrentItem(root);
}
