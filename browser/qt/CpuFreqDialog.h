#pragma once
// The dialog in which the user corrects the processor clock stored with a
// database entry. The caller sets m_nFrequency (MHz), runs it and reads it
// back; a text that is not a whole number keeps the dialog open.

#include <QDialog>
#include <QLineEdit>
#include <cstdint>

namespace browser {

class CCpuFreqDLG : public QDialog {
    Q_OBJECT

  public:
    explicit CCpuFreqDLG(QWidget* parent);

    QLineEdit* FrequencyEdit() const { return m_pEdit; }

    int32_t m_nFrequency = 0;

  public slots:
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* m_pEdit;
};

}  // namespace browser
