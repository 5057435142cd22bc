// Fieldbus images on a gateway of the project, with entries added through
// the entry editor as the user fills it.
#pragma once

#include "GatewayImageTestSupport.h"

#include "gateways/fieldbus/AnybusConfig.h"

namespace tarvix::test {

class TAnybusImageTest : public TGatewayImageTest
{
protected:
    TAnybusConfig* MakeFieldbus(int type, int address = 40)
    {
        return dynamic_cast<TAnybusConfig*>(MakeGateway(type, QStringLiteral("240-C"), address));
    }
    // The editor as the user fills it: command (0 read, 1 write), transfer
    // mode (0 bit, 1 byte, 2 word), registers and the place chosen.
    static void FillEntry(TAnybusConfig& image, TEntryEditor& editor, int command, int mode, int first, int count,
                          int offset, int bit = 0, bool msBitFirst = false)
    {
        TAnybusPanel& panel = editor.Anybus;
        panel.Command = command;
        image.UpdateEntryForm();
        panel.Mode = mode;
        panel.IOReg = QString::number(first);
        panel.IOCount = count;
        panel.MSBitFirst = msBitFirst;
        panel.BigEndian = true;
        panel.BitOffset = bit;
        image.EditCopy().W[3] = static_cast<quint16>(offset);
        panel.Location = QString::number(image.LocationOfOffset(offset, bit));
    }
    // Adds an entry through the editor.
    void AddEntry(TAnybusConfig& image, int command, int mode, int first, int count, int offset, int bit = 0,
                  bool msBitFirst = false)
    {
        Dialogs.FillEditor = [=, &image](TEntryEditor& editor) {
            FillEntry(image, editor, command, mode, first, count, offset, bit, msBitFirst);
        };
        image.CheckEntryLimit(true);
    }
    static TAnybusRecord RecordOf(const TUserConfig& image, int n)
    {
        return static_cast<const TAnybusConfigEntry*>(image.GetEntry(n))->Record();
    }
};

} // namespace tarvix::test
