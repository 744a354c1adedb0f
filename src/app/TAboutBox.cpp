/*
 * Builds the about dialog and keeps its texts in the language in force. The version line is
 * composed in showVersion from VersionCaption, so the constructor calls it once the label exists
 * and LoadLanguage calls it again once the caption is read. The global AboutBox points to the
 * first living instance and is cleared when that instance goes.
 */
#include "app/TAboutBox.h"

#include "common/IniFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TAboutBox* AboutBox = nullptr;

QString libraryVersionHint(uint32_t version)
{
    // Six is a minimum width: 0x10502 becomes 010502, while a longer value keeps all its digits.
    // Upper case applies to the number alone, since the prefix is joined afterwards.
    return QStringLiteral("Library version: ") + QStringLiteral("%1").arg(version, 6, 16, QLatin1Char('0')).toUpper();
}

TAboutBox::TAboutBox(std::optional<uint32_t> libraryVersion, QWidget* parent) : QDialog(parent)
{
    // The box made at start-up is the one the help menu shows, so it is the
    // one that carries the texts of the language in force.
    if (!AboutBox)
        AboutBox = this;
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));

    // The application title, which never changes.
    ProductName = new QLabel(QStringLiteral("Kelvary"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);

    Version = new QLabel(QStringLiteral("Version"), this);
    Version->setObjectName(QStringLiteral("Version"));
    showVersion();
    // The test is for an empty optional, not for zero: a version of 0 still gets the hint, as
    // 000000.
    if (libraryVersion)
        Version->setToolTip(libraryVersionHint(*libraryVersion));

    Copyright = new QLabel(QStringLiteral("Copyright"), this);
    Copyright->setObjectName(QStringLiteral("Copyright"));
#ifdef KELVARY_COPYRIGHT
    Copyright->setText(QString::fromUtf8(KELVARY_COPYRIGHT));
#endif

    Comments = new QLabel(QStringLiteral("Специальное программное обеспечение для испытательного комплекса ZEKT."), this);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setAlignment(Qt::AlignCenter);
    Comments->setWordWrap(true);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK is also pressed by Enter.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addWidget(Copyright);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Comments);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
}

TAboutBox::~TAboutBox()
{
    // A second box did not take the global, so its end must not clear the pointer to the first.
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::LoadLanguage(const IniFile& language)
{
    // The present title is passed as the default, so a missing key leaves it as it is.
    setWindowTitle(language.ReadString(QStringLiteral("AboutBox"), QStringLiteral("AboutBox_Name"), windowTitle()));
    Comments->setText(language.ReadString(QStringLiteral("AboutBox"), QStringLiteral("AboutBox_Comments"),
                                          Comments->text()));
    VersionCaption = language.ReadString(QStringLiteral("AboutBox"), QStringLiteral("Version"), VersionCaption);
    showVersion();
}

void TAboutBox::showVersion()
{
    // The number in the words of the language in force; a build without a
    // version keeps the label's own text.
#ifdef KELVARY_VERSION
    Version->setText(VersionCaption + u' ' + QStringLiteral(KELVARY_VERSION));
#endif
}

void TAboutBox::OKButtonClick()
{
    accept();
}
