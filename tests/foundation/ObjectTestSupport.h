// Stand-ins for the object framework tests: a view that records what it is
// told, a model object that records the messages it receives, a document
// that counts its saves instead of writing a file, and the raw text of a node.
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/ViewFactories.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvix::test {

// A view observing model objects; every message is appended to `Log` (its own,
// or a shared one to see the order across observers).
class TRecordingView : public IObjectObserver
{
public:
    explicit TRecordingView(std::vector<std::pair<const TRecordingView*, TObjectMessage>>* sharedLog = nullptr)
        : FShared(sharedLog)
    {}

    std::vector<TObjectMessage> Messages;
    // Runs inside Notify, after the message was recorded.
    std::function<void(const TObjectMessage&)> OnNotify;
    // When false, GetNotifyHandler answers nil and nothing is delivered.
    bool GivesHandler = true;

    int CountOf(int code) const
    {
        int count = 0;
        for (const TObjectMessage& message : Messages)
            if (message.Code == code)
                ++count;
        return count;
    }

    bool CanLeaveView() override { return true; }
    TNotifyFromHandler GetNotifyFromHandler() override { return nullptr; }
    void NotifyFrom(IObjectObserver*, TObjectMessage) override {}
    void Notify(TObjectMessage message) override
    {
        Messages.push_back(message);
        if (FShared)
            FShared->emplace_back(this, message);
        if (OnNotify)
            OnNotify(message);
    }
    TNotifyHandler GetNotifyHandler() override
    {
        if (!GivesHandler)
            return nullptr;
        return [](IObjectObserver* observer, TObjectMessage message) { observer->Notify(message); };
    }
    void AttachToModel() override {}
    void DetachFromModel() override {}
    void LoadView() override { ++LoadViewCalls; }
    void RefreshView() override {}

    int LoadViewCalls = 0;

private:
    std::vector<std::pair<const TRecordingView*, TObjectMessage>>* FShared;
};

// A model object that records the model-to-model messages it receives and
// the observer to skip that came with each.
class TRecordingObject : public TObjectBasic
{
public:
    using TObjectBasic::TObjectBasic;
    struct TReceived
    {
        TObjectMessage Message;
        IObjectInterface* Skip;
    };
    std::vector<TReceived> Received;
    std::function<void(const TObjectMessage&)> OnMessage;

    void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) override
    {
        Received.push_back({message, skipObserver});
        if (OnMessage)
            OnMessage(message);
    }
};

// A document that counts its saves and writes nothing.
class TCountingDocument : public TXMLBase
{
public:
    TCountingDocument() { SetDocumentElement(QStringLiteral("Root")); }
    int Saves = 0;
    bool FailSave = false;
    void Save() override
    {
        if (FailSave)
            throw Exception(QStringLiteral("disk full"));
        ++Saves;
        SetModified(false);
    }
};

// The node as XML text without indentation or line breaks.
inline std::string Raw(const TXMLNode& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

} // namespace tarvix::test
