#pragma once
// The dialog in which the user types the short comment stored with a result:
// once for a new result found in the log, and whenever a database entry's
// comment is edited. The caller sets the members, runs it and reads
// m_strComment back; Escape leaves the member as the caller set it.

#include <QDialog>
#include <QLineEdit>
#include <string>

namespace browser {

class CCommentDLG : public QDialog {
    Q_OBJECT

  public:
    explicit CCommentDLG(QWidget* parent);

    QLineEdit* CommentEdit() const { return m_pEdit; }

    bool m_bNewResult = false;
    std::string m_strComment;

  public slots:
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* m_pEdit;
};

}  // namespace browser
