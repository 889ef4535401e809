/*
 * Builds the main window and keeps its widgets in step with the browser session, which holds the
 * data. After construction, Start must run once to load the session and create the comparison
 * pages. From then on a command or list signal first changes the session, then refills the list
 * where entries may have changed, and finally has the pages, buttons or controls read their new
 * state back. Button and signal handlers run through RunGuarded, and both ways of closing pass
 * through the session's OnExit.
 */
#include "MainDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QPainter>
#include <QScreen>

#include "AboutDialog.h"
#include "BrowserArt.h"
#include "BrowserPaths.h"
#include "DatabaseList.h"
#include "DialogPictures.h"
#include "DialogUnits.h"
#include "PaintLayer.h"
#include "PathResolver.h"
#include "PropSheet.h"
#include "QtText.h"
#include "TopLevel.h"
#include "UpdatePage.h"
#include "ValueBox.h"

namespace browser {

CMainDLG::CMainDLG(std::string baseDir, bool opt1, CSystemProbe* probe, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_strBaseDir(std::move(baseDir)),
      m_pSession(std::make_unique<CBrowserSession>(probe)) {
    m_pSession->m_bOpt1 = opt1;
    setFont(DialogFont());
    // The upper limit for the score's size; PaintScore shrinks it when the text needs more room.
    m_fontScore = DialogFont(26);
    setWindowIcon(BrowserIcon());
    setWindowTitle(Str(kStrBrowserTitle));
    // In pixels this is 729 × 587: (486 * 6 + 2) / 4 and (361 * 13 + 4) / 8, rounded down. The
    // size must be set before BuildControls, which reads rect().
    setFixedSize(DuX(486), DuY(361));
    m_pAboutDLG = new CAboutDLG(this);
    // The list keeps a reference to the session's database, so the session has to exist before
    // this point.
    m_pDatabaseList = new CDatabaseList(m_pSession->Database(), this);
    BuildControls();
}

CMainDLG::~CMainDLG() = default;

void CMainDLG::BuildControls() {
    auto* listGroup = new QGroupBox("Reference System Database", this);
    listGroup->setGeometry(DuRect(5, 4, 476, 128));
    m_pDatabaseList->setGeometry(DuRect(11, 14, 464, 112));
    // The list was created before the group box and would lie beneath it; raising it keeps it on
    // top for painting and mouse input.
    m_pDatabaseList->raise();

    auto* info = new QLabel(
        "Information:\n\n\nRaytraced pixels per second (RPPS) = Glintpoints * 1000", this);
    info->setGeometry(DuRect(9, 311, 366, 44));
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_pLogo = new QLabel(this);
    // Without a screen a depth of 32 is assumed. If no picture results, the label stays empty.
    QImage logo = PictureById(LogoPictureFor(screen() ? screen()->depth() : 32));
    if (!logo.isNull()) {
        m_pLogo->setPixmap(QPixmap::fromImage(logo));
        // Centres the logo in the 150-pixel button column that starts at x = 572: a logo 120
        // pixels wide would begin at 572 + 15 = 587.
        m_pLogo->setGeometry(DuX(381) + (DuX(100) - logo.width()) / 2, DuY(140), logo.width(),
                             logo.height());
    }

    auto* scoreGroup = new QGroupBox("Glintpoints", this);
    scoreGroup->setGeometry(DuRect(381, 183, 100, 58));
    // The layer gets the dialog's whole rectangle, so m_rcScore can stay in dialog coordinates for
    // both drawing and update requests.
    m_pScoreLayer = new CPaintLayer(this, rect(), [this](QPainter& p) { PaintScore(p); });
    m_pScoreFrame = new QFrame(this);
    m_pScoreFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pScoreFrame->setGeometry(DuRect(387, 194, 88, 24));
    // The frame covers x 581 to 713 and y 315 to 354, right and bottom exclusive, which leaves 128
    // × 35 pixels for the score.
    m_rcScore = ToQRect(InnerRect(m_pScoreFrame));
    auto* refLabel = new QLabel("Ref.System", this);
    refLabel->setGeometry(DuRect(387, 224, 40, 12));
    m_pRefScore = new QLineEdit(this);
    m_pRefScore->setGeometry(DuRect(429, 223, 46, 12));
    m_pRefScore->setAlignment(Qt::AlignCenter);
    MakeValueBox(*m_pRefScore);

    // Makes one command button of the right-hand column; the handler is captured by value because
    // the connection outlives this call.
    auto button = [this](const char* text, int y, void (CMainDLG::*command)()) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(DuRect(381, y, 100, 14));
        // Otherwise a focused command button would take the default role, and with it the Enter
        // key, from Exit.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this,
                [this, command] { RunGuarded([&] { (this->*command)(); }); });
        return b;
    };
    m_pImportDatabase = button("Import Database", 247, &CMainDLG::OnImportDatabase);
    m_pImportDuplicate = new QCheckBox("Import Duplicate", this);
    m_pImportDuplicate->setGeometry(DuRect(384, 263, 97, 10));
    // Listens to clicked, not toggled, so the setChecked call in UpdateControls does not come back
    // here as a user's change.
    connect(m_pImportDuplicate, &QCheckBox::clicked, this,
            [this] { RunGuarded([&] { OnImportDuplicate(); }); });
    m_pRemoveDuplicate = button("Remove Duplicate", 276, &CMainDLG::OnRemoveDuplicate);
    m_pClearDatabase = button("Clear Database", 292, &CMainDLG::OnClearDatabase);
    m_pAbout = button("About", 310, &CMainDLG::OnAbout);
    m_pCheckForUpdates = button("Check for Updates", 326, &CMainDLG::OnCheckForUpdates);
    m_pExit = new QPushButton("Exit", this);
    m_pExit->setGeometry(DuRect(381, 342, 100, 14));
    m_pExit->setDefault(true);
    // Connected without a guard because accept guards its own session call.
    connect(m_pExit, &QPushButton::clicked, this, &CMainDLG::accept);

    connect(m_pDatabaseList, &CDatabaseList::comparisonChanged, this,
            [this](int base, int ref) { RunGuarded([&] { OnSelectionChanged(base, ref); }); });
    connect(m_pDatabaseList, &CDatabaseList::filterModeChanged, this,
            [this] { RunGuarded([&] { OnFilterModeChanged(); }); });
    connect(m_pDatabaseList, &CDatabaseList::entryChanged, this,
            [this] { RunGuarded([&] { OnDataChanged(); }); });
}

void CMainDLG::Start() {
    m_pSession->Start();
    // The pages are made once it is known whether the log held a result.
    m_pPropSheet = new CPropSheet(m_pSession->m_bYourData, this);
    m_pPropSheet->setGeometry(DuRect(5, 136, 370, 172));
    // A child created after its parent is already visible stays hidden until shown explicitly.
    m_pPropSheet->show();
    // Columns must be set up before the first fill.
    m_pDatabaseList->InitColumns();
    m_pDatabaseList->FillList();
    UpdatePages();
    UpdateButtons();
    UpdateControls();
}

void CMainDLG::SetBenchData() {
    m_pSession->SetBenchData();
}

void CMainDLG::UpdatePages() {
    // The sheet is null until Start has made it, so earlier calls do nothing.
    if (!m_pPropSheet) return;
    m_pPropSheet->SetData(m_pSession->Pair());
    m_pPropSheet->UpdatePages();
}

void CMainDLG::UpdateButtons() {
    const bool remove = m_pSession->RemoveDuplicateEnabled();
    const bool clear = m_pSession->ClearDatabaseEnabled();
    const QWidget* focused = focusWidget();
    // Qt moves the focus to another widget when the focused button is disabled. Handing it to Exit
    // first, before setEnabled, makes the destination predictable, for example when the button
    // just clicked has nothing left to do.
    if ((!remove && focused == m_pRemoveDuplicate) || (!clear && focused == m_pClearDatabase)) {
        m_pExit->setFocus();
    }
    m_pRemoveDuplicate->setEnabled(remove);
    m_pClearDatabase->setEnabled(clear);
}

void CMainDLG::UpdateControls() {
    m_pImportDuplicate->setChecked(m_pSession->m_bImportDuplicate);
    m_pRefScore->setText(QString::number(m_pSession->RefScore()));
}

QPushButton* CMainDLG::Button(int id) const {
    switch (id) {
        case 1:
            return m_pExit;
        case 1047:
            return m_pAbout;
        case 1049:
            return m_pCheckForUpdates;
        case 1052:
            return m_pImportDatabase;
        case 1053:
            return m_pRemoveDuplicate;
        case 1055:
            return m_pClearDatabase;
        default:
            // Ids not listed give null, so callers have to check the result.
            return nullptr;
    }
}

void CMainDLG::OnAbout() {
    m_pAboutDLG->exec();
}

void CMainDLG::OnCheckForUpdates() {
    CheckForUpdates();
}

void CMainDLG::OnImportDuplicate() {
    m_pSession->m_bImportDuplicate = m_pImportDuplicate->isChecked();
}

void CMainDLG::OnImportDatabase() {
    QFileDialog dialog(this, QString(), ToQt(m_strBaseDir), "Database Dateien (*.tdb)");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix("tdb");
    // Cancelling leaves the session and the list untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString picked = dialog.selectedFiles().first();
    // The file is read under its name in the file system's encoding, while messages and the
    // session receive the FromQt text.
    const std::string hostPath = QFile::encodeName(picked).toStdString();
    std::string reason;
    std::optional<std::string> bytes =
        tnfs::ReadUserPickedFile(hostPath, kMaxDatabaseFileBytes, reason);
    // A failed read is reported with its reason and ends the import before the session sees any
    // data.
    if (!bytes) {
        CInfo(CInfo::kRead, PathWithReason(FromQt(picked), reason)).Report();
        return;
    }
    m_pSession->OnImportBytes(*bytes, FromQt(picked));
    m_pDatabaseList->FillList();
    UpdatePages();
    UpdateButtons();
    UpdateControls();
}

void CMainDLG::OnRemoveDuplicate() {
    m_pSession->OnRemoveDuplicate();
    // The base or reference entry may be among those removed, so the selection is checked before
    // the rows are rebuilt.
    m_pDatabaseList->ValidateSelection();
    m_pDatabaseList->FillList();
    UpdateButtons();
}

void CMainDLG::OnClearDatabase() {
    // When the session returns false, the list and buttons are left as they are.
    if (!m_pSession->OnClearDatabase()) return;
    m_pDatabaseList->ValidateSelection();
    m_pDatabaseList->FillList();
    UpdateButtons();
}

void CMainDLG::OnSelectionChanged(int baseID, int refID) {
    // The session must take the new ids first, since all the refreshes below read from it.
    m_pSession->OnSelectionChanged(baseID, refID);
    UpdatePages();
    UpdateButtons();
    // This only schedules a repaint of the score area; PaintScore fetches the text when the paint
    // event arrives.
    m_pScoreLayer->update(m_rcScore);
    UpdateControls();
}

void CMainDLG::OnFilterModeChanged() {
    // No ids come with this signal, so the session renews its data for the existing selection
    // before the pages ask for the pair.
    SetBenchData();
    UpdatePages();
    UpdateButtons();
    m_pScoreLayer->update(m_rcScore);
}

void CMainDLG::OnDataChanged() {
    SetBenchData();
    UpdatePages();
}

void CMainDLG::accept() {
    RunGuarded([&] { m_pSession->OnExit(); });
    // A pending fatal error skips the base call, so the dialog is not closed here.
    if (!FatalErrorPending()) QDialog::accept();
}

void CMainDLG::reject() {
    RunGuarded([&] { m_pSession->OnExit(); });
    // Qt's close event also ends up here and is ignored if the dialog is still visible afterwards,
    // so skipping the base call keeps the window open.
    if (!FatalErrorPending()) QDialog::reject();
}

void CMainDLG::PaintScore(QPainter& painter) const {
    if (isMinimized()) return;
    // The text is asked for on every paint and never cached, so an update request is enough to
    // show a new score.
    const QString score = ToQt(m_pSession->ScoreText());
    // A score too wide for its frame is shown smaller rather than cut off.
    painter.setFont(FittingFont(m_fontScore, score, m_rcScore.size()));
    painter.setPen(Qt::black);
    painter.drawText(m_rcScore, Qt::AlignCenter | Qt::TextSingleLine, score);
}

}  // namespace browser
