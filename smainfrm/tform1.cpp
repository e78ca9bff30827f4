#include "tform1.h"
#include "ui_tform1.h"

#include "application.h"
#include "catalog.h"
#include "databasesettings.h"
#include "datalocation.h"
#include "functionstore.h"
#include "menushortcutfilter.h"
#include "messagedialogs.h"
#include "storeerror.h"
#include "website.h"

#include <QScreen>

#include <limits>

template <typename... Args> auto TForm1::guarded(void (TForm1::*handler)(Args...))
{
    return [this, handler](Args... args) {
        try {
            (this->*handler)(args...);
        } catch (const StoreError &error) {
            Application::instance()->showError(error.message());
        }
    };
}

TForm1::TForm1(const QString &databaseDirectory, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm1>()), m_shortcuts(nullptr)
{
    // The window's font before its controls exist: each takes it as it is
    // made, instead of every control laying out its text again.
    QFont song(QStringLiteral("宋体"));
    song.setPixelSize(12);
    setFont(song);
    m_ui->setupUi(this);
    const DataLocation location = DataLocation::ofProgram();
    const QString directory =
        databaseDirectory.isEmpty() ? location.databaseDirectory() : databaseDirectory;
    const QString settings =
        databaseDirectory.isEmpty() ? location.settingsDirectory() : databaseDirectory;
    m_store = std::make_unique<FunctionStore>(DatabaseSettings::read(settings, directory));
    setupWindow();
    bindEvents();

    // The window is still hidden here: a failed open is reported before it
    // shows. Any other failure is shown like a failure in a handler, and the
    // window opens with the steps before it done.
    guarded (&TForm1::FormCreate)();
}

TForm1::~TForm1() = default;

void TForm1::setupWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    // The status bar keeps the system's font.
    m_ui->StatusBar1->setFont(QApplication::font());
    m_ui->StatusBar1->setFixedHeight(19);
    m_ui->StatusBar1->setPanelWidths({60, 500, 50});
    m_ui->StatusBar1->setPanelText(0, QStringLiteral("V 1.2"));

    m_ui->ComboBox4->addItems(Catalog::libraries());
    m_ui->ComboBox1->addItems(Catalog::categories());
    m_ui->ComboBox3->addItem(QStringLiteral("所有库类"));
    m_ui->ComboBox3->addItems(Catalog::libraries());
    m_ui->ComboBox2->addItem(QStringLiteral("所有分类"));
    m_ui->ComboBox2->addItems(Catalog::categories());
    for (QComboBox *combo : {m_ui->ComboBox1, m_ui->ComboBox2, m_ui->ComboBox3, m_ui->ComboBox4})
        combo->setCurrentIndex(-1);

    // The name edit shows a stored name whole, however long: Qt's own limit
    // of 32,767 characters would cut it, and every lookup by the cut name
    // would miss its entry. A new name is held to that limit when it is
    // saved.
    m_ui->Edit4->setMaxLength(std::numeric_limits<int>::max());

    m_ui->WebSite1->setText(QStringLiteral("关于") + QLatin1String(kWebSiteAddress) +
                            QStringLiteral("(&G)"));

    // The client area below the menu bar is 712 x 473.
    resize(712, m_ui->MainMenu1->sizeHint().height() + 473);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    m_shortcuts = new MenuShortcutFilter(m_ui->MainMenu1, this);
    qApp->installEventFilter(m_shortcuts);
}

void TForm1::bindEvents()
{
    auto *ui = m_ui.get();
    connect(ui->Edit1, &QLineEdit::textChanged, this, guarded(&TForm1::Edit1Change));
    connect(ui->ListBox1, &SortedListBox::dblClick, this, guarded(&TForm1::ListBox1DblClick));
    connect(ui->Button1, &QPushButton::clicked, this, guarded(&TForm1::Button1Click));

    connect(ui->Edit2, &LineEdit::keyDown, this, guarded(&TForm1::Edit2KeyDown));
    connect(ui->Button3, &QPushButton::clicked, this, guarded(&TForm1::Button3Click));
    connect(ui->Button2, &QPushButton::clicked, this, guarded(&TForm1::Button2Click));
    connect(ui->ListBox2, &SortedListBox::dblClick, this, guarded(&TForm1::ListBox2DblClick));

    connect(ui->Button6, &QPushButton::clicked, this, guarded(&TForm1::Button6Click));
    connect(ui->Button4, &QPushButton::clicked, this, guarded(&TForm1::Button4Click));
    connect(ui->Button5, &QPushButton::clicked, this, guarded(&TForm1::Button5Click));
    connect(ui->ListBox3, &SortedListBox::dblClick, this, guarded(&TForm1::ListBox3DblClick));

    connect(ui->Button7, &QPushButton::clicked, this, guarded(&TForm1::Button7Click));
    connect(ui->API1, &QAction::triggered, this, guarded(&TForm1::Button7Click));
    connect(ui->Button8, &QPushButton::clicked, this, guarded(&TForm1::Button8Click));
    connect(ui->APIU1, &QAction::triggered, this, guarded(&TForm1::Button8Click));

    connect(ui->N7, &QAction::triggered, this, guarded(&TForm1::N7Click));
    connect(ui->F1, &QAction::triggered, this, guarded(&TForm1::F1Click));
    connect(ui->N2, &QAction::triggered, this, guarded(&TForm1::N2Click));
    connect(ui->N12N1, &QAction::triggered, this, guarded(&TForm1::N12N1Click));
    connect(ui->WebSite1, &QAction::triggered, this, guarded(&TForm1::WebSite1Click));
    connect(ui->N1, &QAction::triggered, this, guarded(&TForm1::N1Click));

    connect(ui->N5, &QAction::triggered, this, guarded(&TForm1::N5Click));
    connect(ui->S1, &QAction::triggered, this, guarded(&TForm1::S1Click));
    connect(ui->I1, &QAction::triggered, this, guarded(&TForm1::I1Click));
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TForm1::refused(const StoreError &error)
{
    switch (error.kind()) {
    case StoreError::Kind::EntryChanged:
    case StoreError::Kind::NotPermitted:
    case StoreError::Kind::ReadOnly:
        MessageDialogs::information(this, QLatin1Char('\n') + error.message());
        return true;
    default:
        return false;
    }
}

void TForm1::setStatus(const QString &text)
{
    m_ui->StatusBar1->setPanelText(1, text);
}

void TForm1::switchPage(int position, const QString &message)
{
    if (m_ui->PageControl1->currentIndex() == position)
        return;
    m_ui->PageControl1->setCurrentIndex(position);
    setStatus(message);
}

void TForm1::N5Click()
{
    switchPage(0, QStringLiteral("转到索引页选项卡"));
}

void TForm1::S1Click()
{
    switchPage(1, QStringLiteral("转到搜索页选项卡"));
}

void TForm1::I1Click()
{
    switchPage(2, QStringLiteral("转到书签页选项卡"));
}
