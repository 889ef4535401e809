#pragma once
// The About dialog: the program's title, three pictures for the display's
// colour depth and the about text.

#include <QDialog>
#include <QLabel>

namespace browser {

class CAboutDLG : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDLG(QWidget* parent);

    // Puts the pictures for a display of that many bits per pixel into the
    // three picture fields (none below 4 bits).
    void SetPictures(int bitsPerPixel);
    const QLabel* Picture(int id) const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* m_pLeft;    // 1091
    QLabel* m_pMiddle;  // 1093
    QLabel* m_pRight;   // 1092
    QLabel* m_pText;    // 1000
};

}  // namespace browser
