// The IP address editor: octets checked while typing, the zero rule of host
// addresses, the cross-check against a mask editor, commits and reverts.

#include "FrameTestSupport.h"

#include "views/n8/FrameIPAddress.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

constexpr quint32 Address(int a, int b, int c, int d)
{
    // The casts come before the shifts because an int 192 shifted left by 24 would not fit a
    // signed 32-bit int.
    return (quint32(a) << 24) | (quint32(b) << 16) | (quint32(c) << 8) | quint32(d);
}

// Both frames have the host window as parent and are deleted with it, so the raw pointers last as
// long as this object.
struct TIPEditors
{
    TIPEditors()
    {
        Mask = new TFrame_IPAddress(&Host);
        Mask->SetAddressKind(TFrame_IPAddress::NetworkMask);
        Editor = new TFrame_IPAddress(&Host);
        Host.Layout->addWidget(Editor);
        Host.Layout->addWidget(Mask);
        // Shown only after both frames are in the layout. The window has to be active for setFocus
        // to move the keyboard focus, and commits on leaving a box depend on that move.
        Host.ShowActive();
    }
    // Types the text over the octet's box.
    void Type(int index, const QString& text)
    {
        QLineEdit* edit = Editor->OctetEdit(index);
        // Taking the focus makes the box that had it commit, so a call for one octet can report a
        // change of another.
        edit->setFocus();
        // Selecting all makes the first key replace the old text; otherwise "300" would be added
        // to the digits already there.
        edit->selectAll();
        // keyClicks sends no key for an empty text, so Backspace deletes the selection instead and
        // still causes a text change.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    bool IsRed(TFrame_IPAddress* frame, int index) const
    {
        return frame->OctetEdit(index)->palette().color(QPalette::Text) == QColor(Qt::red);
    }
    THostWindow Host;
    TFrame_IPAddress* Editor;
    TFrame_IPAddress* Mask;
};

TEST(IPAddressEditorTest, OctetsAreCheckedWhileTyping)
{
    struct TCase
    {
        quint8 Kind;
        int Index;
        QString Typed;
        QString Hint; // empty: accepted
    };
    // Zero is refused in box 3, the first octet, for host and plain addresses but accepted there
    // for a mask, and accepted in box 2 for a host.
    const QList<TCase> cases = {
        {TFrame_IPAddress::HostAddress, 3, "0", "Value may not be Zero"},
        {TFrame_IPAddress::PlainAddress, 3, "0", "Value may not be Zero"},
        {TFrame_IPAddress::NetworkMask, 3, "0", ""},
        {TFrame_IPAddress::HostAddress, 2, "0", ""},
        {TFrame_IPAddress::HostAddress, 1, "300", "Value outside valid range"},
        {TFrame_IPAddress::HostAddress, 0, "", "Invalid Value"},
        {TFrame_IPAddress::HostAddress, 0, "254", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 octet %2 '%3'").arg(c.Kind).arg(c.Index).arg(c.Typed).toStdString());
        TIPEditors f;
        f.Editor->SetAddressKind(c.Kind);
        // No octet is red at the start, so a red one can only come from the typed text.
        f.Editor->SetAddress(Address(10, 1, 1, 1));
        int textChanges = 0;
        // Set after the address is loaded, so that only typing is counted.
        f.Editor->OnTextChange = [&](QLineEdit*) { ++textChanges; };
        f.Type(c.Index, c.Typed);
        // Each key may change the text, "300" more than once, so the test asks for at least one
        // change and not an exact number.
        EXPECT_GT(textChanges, 0);
        EXPECT_EQ(f.Editor->OctetValid(c.Index), c.Hint.isEmpty());
        EXPECT_EQ(f.IsRed(f.Editor, c.Index), !c.Hint.isEmpty());
        EXPECT_EQ(f.Editor->OctetEdit(c.Index)->toolTip(), c.Hint);
        // Typing stores nothing.
        EXPECT_EQ(f.Editor->GetAddress(), Address(10, 1, 1, 1));
    }
}

TEST(IPAddressEditorTest, EnterCommitsAValidOctetAndRevertsAnOutOfRangeOne)
{
    TIPEditors f;
    f.Editor->SetAddress(Address(192, 168, 1, 20));
    int changes = 0;
    // The pre-increment makes the result true on each call: the handler counts and returns true.
    f.Editor->OnAddressChange = [&](TFrame_IPAddress*) { return ++changes > 0; };

    f.Type(1, "300");
    changes = 0;
    QTest::keyClick(f.Editor->OctetEdit(1), Qt::Key_Return);
    EXPECT_EQ(f.Editor->OctetEdit(1)->text(), QStringLiteral("1"));
    EXPECT_FALSE(f.IsRed(f.Editor, 1));
    EXPECT_EQ(changes, 0);

    // Leaving a box commits it too.
    f.Type(0, "30");
    // The one change comes from box 1 losing the focus, though its value is still 1. The 30 just
    // typed waits for Enter.
    EXPECT_EQ(changes, 1);
    changes = 0;
    QTest::keyClick(f.Editor->OctetEdit(0), Qt::Key_Return);
    EXPECT_EQ(f.Editor->GetAddress(), Address(192, 168, 1, 30));
    EXPECT_EQ(changes, 1);

    // A zero first octet is stored all the same; the red octet tells.
    f.Type(3, "0");
    changes = 0;
    f.Host.Other->setFocus();
    // The commit happens as the focus leaves box 3, so the address is read only once the move is
    // complete.
    ASSERT_TRUE(WaitUntilFocus(f.Host.Other));
    EXPECT_EQ(f.Editor->GetAddress(), Address(0, 168, 1, 30));
    EXPECT_TRUE(f.Editor->HasError());
    EXPECT_EQ(changes, 1);
}

TEST(IPAddressEditorTest, HostAddressesAreCheckedAgainstTheMask)
{
    struct TCase
    {
        quint32 Mask;
        quint32 Address;
        QString Message;
        QList<int> RedOctets;
    };
    const QList<TCase> cases = {
        {Address(255, 255, 255, 0), Address(192, 168, 1, 0), "Not a valid IP Address", {0}},
        {Address(255, 255, 255, 0), Address(192, 168, 1, 255), "This is a broadcast address", {0}},
        {Address(255, 255, 255, 0), Address(192, 168, 1, 7), "", {}},
        {Address(255, 255, 240, 0), Address(10, 0, 15, 255), "This is a broadcast address", {0, 1}},
        {Address(255, 255, 240, 0), Address(10, 0, 14, 255), "", {}},
        {Address(255, 255, 255, 255), Address(10, 0, 0, 1), "Not a valid IP Address", {0}},
        {Address(255, 255, 255, 255), Address(192, 168, 7, 9), "Not a valid IP Address", {0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.Address, 8, 16).arg(c.Mask, 8, 16).toStdString());
        TIPEditors f;
        f.Mask->SetAddress(c.Mask);
        f.Editor->SetMaskFrame(f.Mask);
        f.Editor->SetAddress(c.Address);
        EXPECT_EQ(f.Editor->Validate(), c.Message.isEmpty());
        EXPECT_EQ(f.Editor->CrossCheckMessage(), c.Message);
        EXPECT_EQ(f.Editor->HasError(), !c.Message.isEmpty());
        for (int index = 0; index < 4; ++index) {
            const bool red = c.RedOctets.contains(index);
            EXPECT_EQ(f.IsRed(f.Editor, index), red) << index;
            EXPECT_EQ(f.Editor->OctetEdit(index)->toolTip(), red ? c.Message : QString()) << index;
        }
    }
}

TEST(IPAddressEditorTest, TypingChecksTheTypedOctetAgainstTheMask)
{
    TIPEditors f;
    f.Mask->SetAddress(Address(255, 255, 255, 0));
    f.Editor->SetMaskFrame(f.Mask);
    f.Editor->SetAddress(Address(192, 168, 1, 7));
    f.Type(0, "255");
    EXPECT_EQ(f.Editor->CrossCheckMessage(), QStringLiteral("This is a broadcast address"));
    EXPECT_TRUE(f.IsRed(f.Editor, 0));
    f.Type(0, "8");
    EXPECT_FALSE(f.Editor->HasError());
    // A mask editor never cross-checks.
    f.Mask->SetMaskFrame(f.Editor);
    f.Mask->SetAddress(0);
    // A cross-check would have failed here, since address 0 has no bit set outside any mask.
    EXPECT_TRUE(f.Mask->Validate());
}

} // namespace
