// The unit details of the 720R-MT: debounce and period settings kept in the
// unit's block-mapping image.
#pragma once

#include "devices/r720/BlockMaps720RMT.h"
#include "devices/units/UnitDetails.h"

// A debounce made of a sample period and a number of samples; edited as the
// number of samples (0..255).
class TUnitDetailDebounce720RMT : public TUnitDetail
{
public:
    TUnitDetailDebounce720RMT(const QString& name, TBlockMaps720RMT& image, TBlockMaps720RMT::TPeriod period,
                              TBlockMaps720RMT::TChangeCount count);
    void RefreshValue() override;
    void PrepareForm(IUnitDetailForm& form) override;
    bool CheckEntry(IUnitDetailForm& form) override;
    void ApplyEntry(IUnitDetailForm& form) override;

private:
    TBlockMaps720RMT& FImage;
    TBlockMaps720RMT::TPeriod FPeriod;
    TBlockMaps720RMT::TChangeCount FCount;
};

// A digital input's debounce byte, edited in seconds (0..128).
class TUnitDetailDebounceTime720RMT : public TUnitDetail
{
public:
    TUnitDetailDebounceTime720RMT(const QString& name, TBlockMaps720RMT& image, int din);
    void RefreshValue() override;
    void PrepareForm(IUnitDetailForm& form) override;
    bool CheckEntry(IUnitDetailForm& form) override;
    void ApplyEntry(IUnitDetailForm& form) override;

private:
    TBlockMaps720RMT& FImage;
    int FDin;
};

// A period (time code), edited in days, hours, minutes and seconds; with
// `zeroDisables` a period of 0 shows "Disabled".
class TUnitDetailTime720RMT : public TUnitDetail
{
public:
    TUnitDetailTime720RMT(const QString& name, TBlockMaps720RMT& image, TBlockMaps720RMT::TPeriod period,
                          bool zeroDisables);
    void SetFormLayout(IUnitDetailForm& form) override;
    void RefreshValue() override;
    void PrepareForm(IUnitDetailForm& form) override;
    bool CheckEntry(IUnitDetailForm& form) override;
    void ApplyEntry(IUnitDetailForm& form) override;

private:
    TBlockMaps720RMT& FImage;
    TBlockMaps720RMT::TPeriod FPeriod;
    bool FZeroDisables;
};
