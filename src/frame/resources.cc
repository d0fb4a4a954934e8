// The provider library's string table: the texts it loads by number, as a
// Windows library loads its string resources.
#include "platform/export.h"
#include "platform/module.h"

// Each entry pairs a number with its text. The entry {0, nullptr} ends the table, so new entries
// go before it and 0 cannot serve as a number. The entries do not stand in numeric order (the
// 2000s come first), so a lookup cannot count on sorted numbers. Many event log texts are printf
// patterns whose conversions must agree in order and type with the arguments given: 3111 takes two
// integers and a character, 3113 a string and then an integer, 3101 two strings with a single
// backslash between them. These messages bring their own newline.
ORV_EXPORT_TABLE const OrvStringResource OrvStringResources[] = {
    // Identity of the provider (information block) and its language.
    {2000, "Copyright (C) 1997-2026 Drevik Systems. All rights reserved."},
    {2001, "Drevik Systems"},
    {2003, "ORV Provider For Intel LANDesk"},
    {2005, "en|US"},

    // Detail labels and descriptions of the discovery subsystem.
    {100, "System Name"},
    {101, "Name of system"},
    {102, "System Description"},
    {103, "Description of system"},
    {104, "System Type"},
    {105, "Type and/or roles of system"},
    {106, "System Status"},
    {107, "On-line/Off-line status of system"},
    {110, "ORV-API Subsystems"},
    {111, "List of ORV subsystems supported"},
    {116, "IPX/SPX Address"},
    {117, "Address of system's IPX interface"},
    {126, "Domain Name"},
    {127, "NT/LAN Server domain name"},
    {144, "Operating System"},
    {145, "System's operating system"},
    {152, "Processor Family"},
    {153, "General Processor family for system"},
    {154, "Group Name"},
    {155, "Name of system group"},
    {158, "Group Type"},
    {159, "Type of collection of systems"},
    {162, "ix86"},
    {163, "Unknown"},

    // Event log messages.
    {3000, "Provider started.\n"},
    {3001, "Provider stopping.\n"},
    {3004, "Start time:  %s.\n"},
    {3005, "Stop time:   %s.\n"},
    {3100, "Error creating log file %s:  %s.\n"},
    {3101, "Configuration parameter '%s\\%s' was not found in the Registry.\n"},
    {3102, "File operations directory '%s' does not exist.\n"},
    {3103, "LANDesk's Desktop Manager started.\n"},
    {3104, "OLE error:  Could not start LANDesk's Desktop Manager.\n"},
    {3105, "LANDesk's Software Distribution Console started.\n"},
    {3106, "OLE error:  Could not start LANDesk's Software Distribution Console.\n"},
    {3107, "Alert processing thread started.\n"},
    {3108, "Could not start alert processing thread.\n"},
    {3109, "File operations thread started.\n"},
    {3110, "Could not start file operations thread.\n"},
    {3111, "Btrieve version is %d.%d %c.\n"},
    {3112, "Could not determine Btrieve version, B_VERSION status = %d.\n"},
    {3113, "Open status for Btrieve file %s = %d.\n"},
    {3114, "Close status for Btrieve file %s = %d.\n"},
    {3115, "Btrieve STOP status = %d.\n"},
    {0, nullptr},
};
