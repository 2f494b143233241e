#include "TFormOpro.h"

#include "PasswordDigest.h"
#include "Seams.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString installation(const char *key, const QString &fallback)
{
    const QString v = PasswordDigest::configValue(QLatin1String(key));
    return v.isEmpty() ? fallback : v;
}

QLabel *link(QWidget *parent, const char *name, const QString &caption, const QString &target)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), caption.toHtmlEscaped()));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setAlignment(Qt::AlignCenter);
    l->setVisible(!target.isEmpty());
    QObject::connect(l, &QLabel::linkActivated, [](const QString &url) { Seams::openDocument(url); });
    return l;
}

} // namespace

TFormOpro::TFormOpro(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormOpro"));
    setWindowTitle(QStringLiteral("  О программе ..."));

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(16, 14, 16, 12);
    box->setSpacing(8);
    ProductName = new QLabel(installation("about_title", QStringLiteral("QZV-ОТДЕЛ КАДРОВ 6.3")), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setAlignment(Qt::AlignCenter);
    QFont title = ProductName->font();
    title.setPointSize(title.pointSize() + 4);
    title.setBold(true);
    ProductName->setFont(title);
    Copyright = new QLabel(installation("about_author", QStringLiteral("© Разработчики QZV, 2001-")), this);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setAlignment(Qt::AlignCenter);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    QString description = installation(
        "about_description",
        QStringLiteral("Учет кадров: картотека сотрудников с историей назначений, штатное расписание, "
                       "подразделения, приказы и табель учета рабочего времени."));
    const QString phones = installation("about_phones", QString());
    if (!phones.isEmpty())
        description += QStringLiteral("\nТелефоны: ") + phones;
    Comments = new QLabel(description, this);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignCenter);
    OKButton = new QPushButton(QStringLiteral("Закрыть"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    const QString mail = installation("support_mail", QString());
    SiteLink = link(this, "SiteLink", QStringLiteral("Сайт поддержки"), installation("support_site", QString()));
    MailLink = link(this, "MailLink", QStringLiteral("Написать разработчикам"),
                    mail.isEmpty() ? QString() : QStringLiteral("mailto:") + mail);

    box->addWidget(ProductName);
    box->addWidget(Copyright);
    box->addWidget(Bevel1);
    box->addWidget(Comments);
    box->addWidget(OKButton, 0, Qt::AlignHCenter);
    box->addWidget(SiteLink);
    box->addWidget(MailLink);
    setFixedWidth(380);

    FormCreate();
}

void TFormOpro::FormCreate()
{
    // The design text ends with the first year and a dash.
    Copyright->setText(Copyright->text() + QString::number(Seams::today().year()));
    setFixedHeight(sizeHint().height());
}
