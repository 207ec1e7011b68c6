#pragma once

#include "core/Bytes.h"
#include "core/ComputerList.h"
#include "wol/DatagramSender.h"

#include <cstdint>

inline constexpr const char *WakeOnLanHost = "255.255.255.255";
inline constexpr std::uint16_t WakeOnLanPort = 9001;

// Six 0xFF bytes, then the MAC bytes sixteen times: 6 + 16 * n bytes.
TBytes BuildMagicPacket(const TBytes &mac);

// Sends the magic packet three times for every selected row, rows in ascending order, after one
// StartWake of the sender (none when no row is selected). Stops at the first failed send and
// rethrows it. Changes nothing in the list.
void WakeSelectedComputers(const IComputerList &list, IDatagramSender &sender);
