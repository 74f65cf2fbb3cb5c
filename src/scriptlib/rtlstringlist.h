// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TStrings and TStringList for scripts: a list of strings, each with an
// object handle, plus the text forms (lines, delimited, name=value pairs).
// One C++ class serves both: a TStrings object is a list that is never sorted.
// Faults are thrown as engine::HostError naming the script exception class.

#include "scriptlib/rtlobjects.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The line break Text writes, and the one files of this platform use.
#ifdef _WIN32
inline constexpr std::string_view rtlLineBreak = "\r\n";
#else
inline constexpr std::string_view rtlLineBreak = "\n";
#endif

// The runtime library's comparisons: CompareText takes ASCII letters as upper
// case; both compare bytes unsigned. Negative, zero or positive.
int rtlCompareText(std::string_view a, std::string_view b);
int rtlCompareStr(std::string_view a, std::string_view b);

class RtlStringList : public RtlPersistent
{
public:
    enum Duplicates { DupIgnore = 0, DupAccept = 1, DupError = 2 };
    // Delphi's MaxListSize: a Capacity beyond it is refused before allocating.
    static constexpr int64_t maxCapacity = 134217727;

    // sortable: a TStringList (Sorted, Duplicates, CaseSensitive and
    // OwnsObjects travel with Assign between such lists).
    explicit RtlStringList(bool sortable = true);
    ~RtlStringList() override;

    int count() const { return int(m_items.size()); }
    const std::string &at(int index) const;
    void put(int index, std::string text);
    engine::ObjectHandle objectAt(int index) const;
    void putObject(int index, engine::ObjectHandle object);

    // The index the string went to; an ignored duplicate gives the index of the one kept.
    int add(std::string text, engine::ObjectHandle object = 0);
    void insert(int index, std::string text, engine::ObjectHandle object = 0);
    void remove(int index);
    void clear();
    void exchange(int index1, int index2);
    void move(int curIndex, int newIndex);
    void addStrings(const RtlStringList &source);
    bool assignFrom(engine::HostObject &source) override;
    bool equals(const RtlStringList &other) const;

    int indexOf(std::string_view text) const;
    int indexOfName(std::string_view name) const;
    int indexOfObject(engine::ObjectHandle object) const;
    // Binary search (meaningful on sorted lists): true when found; index is
    // where it is or where it would go.
    bool find(std::string_view text, int &index) const;
    void sort();

    void beginUpdate() { ++m_updateCount; }
    void endUpdate();
    int updateCount() const { return m_updateCount; }

    // text forms
    std::string text() const;
    void setText(std::string_view text);
    std::string delimitedText() const;
    void setDelimitedText(std::string_view text);
    std::string commaText() const;
    void setCommaText(std::string_view text);
    std::string name(int index) const;
    std::string valueFromIndex(int index) const;
    void setValueFromIndex(int index, std::string_view value);
    std::string value(std::string_view name) const;
    void setValue(std::string_view name, std::string_view value);

    // settings
    char delimiter = ',';
    char quoteChar = '"';
    char nameValueSeparator = '=';
    bool strictDelimiter = false;
    std::string lineBreak{rtlLineBreak};
    bool trailingLineBreak = true;
    bool ownsObjects = false;

    bool sorted() const { return m_sorted; }
    void setSorted(bool sorted);
    Duplicates duplicates() const { return m_duplicates; }
    void setDuplicates(Duplicates duplicates) { m_duplicates = duplicates; }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool caseSensitive);
    int64_t capacity() const;
    void setCapacity(int64_t capacity);

    // files and streams (the text as it is, UTF-8; a UTF-8 byte order mark is skipped on reading)
    void loadFromFile(const std::string &fileName);
    void saveToFile(const std::string &fileName) const;
    void loadFromStream(RtlStream &stream);
    void saveToStream(RtlStream &stream) const;

private:
    struct Item {
        std::string text;
        engine::ObjectHandle object = 0;
    };

    int compare(std::string_view a, std::string_view b) const;
    void checkIndex(int index) const;
    void checkUnsorted() const;
    void putValue(int index, const std::string *entryName, std::string_view value);
    void setTextFromBytes(std::string_view bytes);
    // Replaces the items by what fill adds. Owned objects of the old items are
    // freed last: one of them may own this list and free it.
    template<class Fill>
    void refill(Fill fill);
    std::string joinDelimited(char delimiter, char quote, bool strict) const;
    void splitDelimited(std::string_view text, char delimiter, char quote, bool strict);
    // The objects of removed items, to free when the list owns them.
    std::vector<engine::ObjectHandle> ownedObjects(std::vector<Item>::const_iterator from,
                                                   std::vector<Item>::const_iterator to) const;

    std::vector<Item> m_items;
    bool m_sortable;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    Duplicates m_duplicates = DupIgnore;
    int64_t m_capacity = 0;
    int m_updateCount = 0;
};
