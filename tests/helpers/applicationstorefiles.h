#pragma once

class ProgramDirectory;

// Puts the settings files the monitoring application's store reads into a program
// directory, all valid, so building the store repairs nothing (and asks for no reboot).
// hardwareLed is the platform's LED support as the capability file states it.
void installApplicationStoreFiles(const ProgramDirectory &dir, bool hardwareLed = true);
