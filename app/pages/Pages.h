// The main window's page table: which page shows which node kinds.
#pragma once

class TPageHost;

// Registers every page of the main window with the host (each made when
// first shown). Kinds without a page show the blank page.
void RegisterMainWindowPages(TPageHost& host);
