#pragma once
// CEditIPAddr: the input field for every IPv4 address of the window and its dialogs. Four octet fields separated
// by dots in one box, with caret movement between the octets, a 0..255 cap per octet, and the whole address read
// and written as dotted text through Text.

#include <QString>
#include <QWidget>

#include <array>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace relvo {

class Prompts;

class CEditIPAddr : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool AcceptOctal READ AcceptOctal WRITE setAcceptOctal)

public:
    static constexpr int kOctets = 4;

    explicit CEditIPAddr(QWidget* parent = nullptr);
    ~CEditIPAddr() override;

    // The dotted address, or empty when every octet is empty. Reading fills empty octets with 0 and, unless
    // AcceptOctal, rewrites the others without leading zeros (007 -> 7): the octets then show what was read.
    QString Text();
    // Empty clears the four octets. Otherwise the address is checked first: an invalid one throws
    // IpAddressAssertion "Bad IP address string given to component" and leaves the octets as they were. Octet 1's
    // text is selected afterwards. Writing never emits OnIPChange.
    void setText(const QString& address);

    // A stored address the field cannot show (a record, file or list may hold text that is no dotted address it
    // takes, such as 010.0.0.1): the octets stay empty and show "?", the tooltip and the accessible description name
    // the stored text, and the field stands for it until the user types into an octet or the program writes Text.
    // showAddress() does this; nothing else needs to.
    void holdUnshownAddress(const QString& stored);
    // The stored text held that way; empty when the field shows what it stands for.
    const QString& unshownAddress() const { return unshown_; }
    bool holdsUnshownAddress() const { return !unshown_.isEmpty(); }
    // What the field stands for: the unshown stored text while it holds one, else Text().
    QString address();

    bool AcceptOctal() const { return acceptOctal_; }
    void setAcceptOctal(bool accept) { acceptOctal_ = accept; }

    // Where the message about an octet above 255 goes: these prompts, or applicationPrompts() when none are given
    // (nullptr). Not owned.
    void setPrompts(Prompts* prompts) { prompts_ = prompts; }
    Prompts& prompts() const;

    // Octet field n (1..4), for layouts and tests (its objectName is "octet1".."octet4").
    QLineEdit* octet(int n) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user released a key in one of the octets (the address may have changed). Never emitted when Text is
    // written by the program.
    void OnIPChange(relvo::CEditIPAddr* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Octet;
    enum class KeyOutcome { Edit, NoInsert, Consumed };
    enum class Caret { Start, End, SelectAll };

    KeyOutcome octetKeyPress(int index, const QKeyEvent& event);
    void octetKeyReleased();
    void octetEdited(int index, const QString& text);
    void octetFocusIn(int index, Qt::FocusReason reason);
    void octetFocusOut(Qt::FocusReason reason);
    bool focusBeforeControl();
    void focusOctet(int index, Caret caret);
    bool ownsWidget(const QWidget* widget) const;
    void fitToFont();
    void nameOctetsForAccessibility();
    void forgetUnshownAddress();

    std::array<Octet*, kOctets> octets_{};
    std::array<QLabel*, kOctets - 1> dots_{};
    QHBoxLayout* layout_ = nullptr;
    Prompts* prompts_ = nullptr;
    bool acceptOctal_ = false;
    QString unshown_;
    bool movingInside_ = false;
};

// Writes an address into an address field; one it cannot show (a list entry or a record may hold any text) leaves
// it empty and held as its unshown address (holdUnshownAddress), so that nothing is written back over it until the
// user types another.
void showAddress(CEditIPAddr& field, const QString& address);

} // namespace relvo
