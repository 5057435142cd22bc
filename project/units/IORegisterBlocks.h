// Register descriptions built from blocks and from restriction ranges, and
// the broad kind and picture of an I/O type code.
//
// The N8 unit model, the RBX expansion devices and the legacy I/O lists
// describe their registers with these pure functions; nothing here keeps
// state or raises.
#pragma once

#include "project/units/IORegisterTypes.h"

// The broad kind of an I/O type code (codes from 30 up: not defined).
TIOTypeBroad IOTypeToBroadType(quint8 code);
// The index of the type's picture in the I/O image list; `inUse` picks the
// picture of an output that a mapping writes. -1 for codes above 31.
int IOTypeImageIndex(quint8 code, bool inUse);

// Appends one block.
void AddRegBlockDescription(TRegBlockDescriptionArray& blocks, qint32 startRegister, qint32 valueCount,
                            const QString& name, quint8 ioType, qint32 registersPerValue, const QString& nameEnding,
                            qint32 firstNumber, const QString& lowerWordSuffix, const QString& upperWordSuffix);
// Appends one description per register of the block. Value i owns
// start + i (one register per value) or start + 2i and start + 2i + 1;
// blocks of several values put the number (first number + i, left out below
// 1) after the name, two-register values the word suffix after it, and every
// name ends with the block's name ending.
void ExpandRegBlock(TIORegisterDescriptionArray& descriptions, const TRegBlockDescription& block);
TIORegisterDescriptionArray ExpandRegBlocks(const TRegBlockDescriptionArray& blocks);
// The first block with start <= register < start + values x registers per
// value (the field as stored); `offset` is the 1-based place in a block of
// several values, -1 in a block of one.
bool FindRegBlockOfRegister(const TRegBlockDescriptionArray& blocks, qint32 reg, int& blockIndex, int& offset);
// The index of the first description of the register; -1 when none.
int IndexOfIORegister(const TIORegisterDescriptionArray& descriptions, qint32 reg);
// A description of the register from the range that holds it: a bit range
// gives DIN or DOT, a word range AIN or AOT, a 32-bit range AIN or AOT over
// two registers, a floating-point range type 5 or 7 over two registers (the
// even register is the upper word); no range gives type 31.
TIORegisterDescription DescribeRegisterFromRestrictions(const TIOAddressRestrictionRangeArray& ranges, qint32 reg);
// Fills the record's lists from its four block lists: all blocks and all
// descriptions in the order digital outputs, digital inputs, analogue
// inputs, analogue outputs. The restriction ranges stay as set; the
// record's build stamp moves on (descriptions found by index look again).
void BuildIODescriptionLists(TIODescListsRecord& lists);
