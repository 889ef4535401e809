#pragma once
// The main dialog: the list of database entries above, the five comparison
// pages below, the base entry's score and the database commands. It owns
// every other part; the non-visual part is the core's browser session.

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "BrowserSession.h"

namespace browser {

class CAboutDLG;
class CDatabaseList;
class CPropSheet;
class CSystemProbe;

class CMainDLG : public QDialog {
    Q_OBJECT

  public:
    // `probe` (not owned) serves the system analysis; null analyses this
    // machine.
    CMainDLG(std::string baseDir, bool opt1, CSystemProbe* probe = nullptr,
             QWidget* parent = nullptr);
    ~CMainDLG() override;

    // Loads the database, reads the log, offers a new result (asking for its
    // comment) and shows everything.
    void Start();

    // The commands of the buttons.
    void OnAbout();
    void OnCheckForUpdates();
    void OnRemoveDuplicate();
    void OnImportDatabase();
    void OnImportDuplicate();
    void OnClearDatabase();
    // What the list tells.
    void OnSelectionChanged(int baseID, int refID);
    void OnFilterModeChanged();
    void OnDataChanged();

    CBrowserSession& Session() { return *m_pSession; }
    CDatabaseList* DatabaseList() const { return m_pDatabaseList; }
    CPropSheet* PropSheet() const { return m_pPropSheet; }
    CAboutDLG* AboutDialog() const { return m_pAboutDLG; }
    QPushButton* Button(int id) const;
    QCheckBox* ImportDuplicateBox() const { return m_pImportDuplicate; }
    QString RefScoreText() const { return m_pRefScore->text(); }
    QLineEdit* RefScoreBox() const { return m_pRefScore; }
    QRect ScoreRect() const { return m_rcScore; }
    const std::string& BaseDir() const { return m_strBaseDir; }

  public slots:
    // Exit, Escape and the window's close button: the database is saved on
    // every exit, changed or not.
    void accept() override;
    void reject() override;

  private:
    void PaintScore(QPainter& painter) const;
    void BuildControls();
    void SetBenchData();
    void UpdatePages();
    void UpdateButtons();
    void UpdateControls();

    std::string m_strBaseDir;
    std::unique_ptr<CBrowserSession> m_pSession;
    QRect m_rcScore;
    QFont m_fontScore;
    CAboutDLG* m_pAboutDLG = nullptr;
    CDatabaseList* m_pDatabaseList = nullptr;
    CPropSheet* m_pPropSheet = nullptr;
    QPushButton* m_pExit = nullptr;
    QPushButton* m_pAbout = nullptr;
    QPushButton* m_pCheckForUpdates = nullptr;
    QPushButton* m_pClearDatabase = nullptr;
    QPushButton* m_pRemoveDuplicate = nullptr;
    QPushButton* m_pImportDatabase = nullptr;
    QCheckBox* m_pImportDuplicate = nullptr;
    QLineEdit* m_pRefScore = nullptr;
    QFrame* m_pScoreFrame = nullptr;
    QWidget* m_pScoreLayer = nullptr;
    QLabel* m_pLogo = nullptr;
};

}  // namespace browser
