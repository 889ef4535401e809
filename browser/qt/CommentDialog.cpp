#include "CommentDialog.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QValidator>

#include "DialogUnits.h"
#include "ProjectAddresses.h"
#include "QtText.h"

namespace browser {
namespace {

// The comment field does not scroll: typing stops where the box ends, so a
// comment is only as long as the field shows. A text set by the program may
// be longer; it can still be shortened.
class FitsFieldValidator : public QValidator {
  public:
    explicit FitsFieldValidator(QLineEdit* edit) : QValidator(edit), m_pEdit(edit) {
        // The field already holds the new text while it is validated.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_nAcceptedLength = text.size(); });
    }
    State validate(QString& input, int&) const override {
        const int room = m_pEdit->contentsRect().width() - 4;
        if (input.size() > m_nAcceptedLength &&
            m_pEdit->fontMetrics().horizontalAdvance(input) > room) {
            return Invalid;
        }
        return Acceptable;
    }

  private:
    QLineEdit* m_pEdit;
    qsizetype m_nAcceptedLength = 0;
};

}  // namespace

CCommentDLG::CCommentDLG(QWidget* parent)
    : QDialog(parent, PopupDialogFlags()), m_strComment(LoadString(kStrNotAvailable)) {
    setFont(DialogFont());
    setFixedSize(DuX(268), DuY(89));
    auto* group = new QGroupBox(this);
    group->setGeometry(DuRect(5, 4, 258, 79));
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName("comment");
    m_pEdit->setGeometry(DuRect(11, 14, 246, 12));
    m_pEdit->setValidator(new FitsFieldValidator(m_pEdit));
    auto* help = new QLabel(ToQt(CommentHelpText()), this);
    help->setGeometry(DuRect(11, 32, 192, 44));
    help->setAlignment(Qt::AlignCenter);
    help->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Five lines as they stand; the font shrinks where the face is wider.
    help->setFont(FittingFont(font(), help->text(), help->contentsRect().size() - QSize(4, 2)));
    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(DuRect(207, 32, 50, 44));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CCommentDLG::accept);
}

void CCommentDLG::showEvent(QShowEvent* event) {
    m_pEdit->setText(ToQt(m_strComment));
    m_pEdit->selectAll();
    m_pEdit->setFocus();
    setWindowTitle(Str(m_bNewResult ? kStrCommentNewResult : kStrCommentEdit));
    QDialog::showEvent(event);
}

void CCommentDLG::accept() {
    m_strComment = FromQt(m_pEdit->text());
    QDialog::accept();
}

}  // namespace browser
