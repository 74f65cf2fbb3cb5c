// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The section GeneratorWindow: the generator's messages in list order, their
// number, the list's column widths and its sort order.

class ConfigStore;
class StoredListBounds;
class TGeneratorList;

void saveGeneratorSection(ConfigStore &store, const TGeneratorList &list);
// Replaces the list's entries (count and nextDue 0, the stored editing flag),
// widths and sort order, and sorts the list by them. The number of messages is
// bounded by what the file holds (bounds, one per file).
void loadGeneratorSection(ConfigStore &store, TGeneratorList &list, StoredListBounds &bounds);
