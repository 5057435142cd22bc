// The editor of one IPv4 address or network mask: four octet boxes that are
// checked while the user types (a wrong octet turns red with the reason as
// its hint) and hand a committed address to their owner.
#pragma once

#include "views/frames/FrameBase.h"

#include <array>
#include <functional>

class QLineEdit;

class TFrame_IPAddress : public TFrame_Base
{
    Q_OBJECT
public:
    // The kinds of address.
    static constexpr quint8 HostAddress = 0;
    static constexpr quint8 NetworkMask = 1;
    static constexpr quint8 PlainAddress = 3;

    explicit TFrame_IPAddress(QWidget* parent = nullptr);

    // The octet boxes, first octet (index 3) on the left.
    std::array<QLineEdit*, 4> Edit_Octets{};
    // The box of the octet index (3 = first octet, 0 = fourth).
    QLineEdit* OctetEdit(int index) const { return Edit_Octets[3 - index]; }

    // After the stored address changed; the answer is not used.
    std::function<bool(TFrame_IPAddress*)> OnAddressChange;
    // After every change of an octet box's text.
    std::function<void(QLineEdit*)> OnTextChange;

    void SetAddress(quint32 value);
    quint32 GetAddress() const { return FAddress; }
    void SetAddressKind(quint8 kind);
    quint8 GetAddressKind() const { return FAddressKind; }
    // The editor holding the network mask a host address is tested against.
    void SetMaskFrame(TFrame_IPAddress* maskFrame) { FMaskFrame = maskFrame; }
    TFrame_IPAddress* GetMaskFrame() const { return FMaskFrame; }
    bool Validate();
    bool HasError() const;
    bool OctetValid(int index) const { return FValid[index]; }
    // The message of the last cross-check against the mask; empty when it passed.
    const QString& CrossCheckMessage() const { return FCrossCheckMessage; }
    void SetEditEnabled(bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ValidateOctet(int index);
    bool CrossCheck(quint32 address);
    void MarkOctet(int index, bool valid, const QString& message);
    void OctetTextChanged(int index);
    void CommitOctet(int index);
    void MoveToNextOctet(int index);
    void ShowAddress();
    quint32 FAddress = 0xFFFFFFFFu;
    quint8 FAddressKind = HostAddress;
    TFrame_IPAddress* FMaskFrame = nullptr;
    std::array<bool, 4> FValid{true, true, true, true};
    QString FCrossCheckMessage;
};
