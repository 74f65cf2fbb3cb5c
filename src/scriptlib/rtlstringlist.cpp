// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptlib/rtlstringlist.h"
#include "scriptlib/rtlstreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

using engine::ObjectHandle;

namespace {

// Folds a to z only and leaves bytes from 0x80 up alone, so the result does not depend on the
// locale. Returning uint8_t makes those bytes compare above ASCII even where char is signed.
uint8_t upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : uint8_t(c);
}

engine::HostError indexError(int64_t index)
{
    return engine::HostError("EStringListError", "List index out of bounds (" + std::to_string(index) + ")");
}

std::string systemMessage(int error)
{
    return std::system_category().message(error);
}

// Frees what a list owned. The list itself may be gone afterwards (an owned
// object may own it in turn), so callers do this last and pass what it needs.
void freeObjects(engine::Script *script, ObjectHandle list, const std::vector<ObjectHandle> &objects)
{
    // Without a script there is nothing to free the handles with. The list's own handle is skipped
    // below, since a list may hold itself as an object and must not be freed from within its own
    // method.
    if (!script)
        return;
    for (ObjectHandle object : objects)
        if (object != list)
            script->freeObject(object);
}

// Control characters and the space separate items of delimited text unless strict.
bool isBlank(char c)
{
    // NUL is not a blank here; splitDelimited has already cut its text at the first one.
    return uint8_t(c) >= 1 && uint8_t(c) <= ' ';
}

// Each quote inside the text is doubled, which extractQuoted undoes: a"b becomes "a""b".
std::string quotedString(std::string_view text, char quote)
{
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

// The quoted string starting at text[at] (a quote), doubled quotes made
// single; at moves past the closing quote, or to the end when there is none.
std::string extractQuoted(std::string_view text, size_t &at, char quote)
{
    std::string out;
    ++at;
    while (at < text.size()) {
        // For "a""b",c the first pass copies a and sees a second quote right behind the one found,
        // so it adds one quote and goes on; the next pass copies b and returns a"b with at on the
        // comma.
        const size_t close = text.find(quote, at);
        if (close == std::string_view::npos)
            break;
        out.append(text, at, close - at);
        at = close + 1;
        if (at < text.size() && text[at] == quote) {
            out += quote;
            ++at;
            continue;
        }
        return out;
    }
    out.append(text.substr(std::min(at, text.size())));
    at = text.size();
    return out;
}

} // namespace

// Letters are folded to upper case, so '_' (95) sorts after every letter (65 to 90). When one text
// is the start of the other, the shorter comes first.
int rtlCompareText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return upperAscii(a[i]) < upperAscii(b[i]) ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int rtlCompareStr(std::string_view a, std::string_view b)
{
    const int r = a.compare(b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

RtlStringList::RtlStringList(bool sortable)
    : m_sortable(sortable)
{
}

RtlStringList::~RtlStringList()
{
    // The handles are copied out before the first one is freed, so freeing does not read the
    // items.
    freeObjects(script(), handle(), ownedObjects(m_items.begin(), m_items.end()));
}

// Gives the non-null objects in the range, or nothing when ownsObjects is off, so callers can pass
// the result to freeObjects without testing the flag themselves.
std::vector<ObjectHandle> RtlStringList::ownedObjects(std::vector<Item>::const_iterator from,
                                                      std::vector<Item>::const_iterator to) const
{
    std::vector<ObjectHandle> objects;
    if (ownsObjects)
        for (auto it = from; it != to; ++it)
            if (it->object)
                objects.push_back(it->object);
    return objects;
}

int RtlStringList::compare(std::string_view a, std::string_view b) const
{
    return m_caseSensitive ? rtlCompareStr(a, b) : rtlCompareText(a, b);
}

void RtlStringList::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw indexError(index);
}

void RtlStringList::checkUnsorted() const
{
    if (m_sorted)
        throw engine::HostError("EStringListError", "Operation not allowed on sorted list");
}

// The reference points into the list and holds only until the items change.
const std::string &RtlStringList::at(int index) const
{
    checkIndex(index);
    return m_items[size_t(index)].text;
}

void RtlStringList::put(int index, std::string text)
{
    // Replacing a text in place could break the order that find relies on, so a sorted list
    // refuses it whatever the index.
    checkUnsorted();
    checkIndex(index);
    m_items[size_t(index)].text = std::move(text);
}

ObjectHandle RtlStringList::objectAt(int index) const
{
    checkIndex(index);
    return m_items[size_t(index)].object;
}

// Allowed on a sorted list, because the order depends on the texts alone. The object replaced is
// not freed here.
void RtlStringList::putObject(int index, ObjectHandle object)
{
    checkIndex(index);
    m_items[size_t(index)].object = object;
}

int RtlStringList::add(std::string text, ObjectHandle object)
{
    int index = count();
    // An unsorted list skips find and appends at count(). On a sorted one find sets index even
    // when it finds nothing: adding b to a, c gives 1, the place between them.
    if (m_sorted && find(text, index)) {
        // The existing entry stays as it is and its index is returned; the object passed in is not
        // stored.
        if (m_duplicates == DupIgnore)
            return index;
        if (m_duplicates == DupError)
            throw engine::HostError("EStringListError", "String list does not allow duplicates");
    }
    m_items.insert(m_items.begin() + index, Item{std::move(text), object});
    return index;
}

void RtlStringList::insert(int index, std::string text, ObjectHandle object)
{
    checkUnsorted();
    // An index equal to count() is valid here, unlike in checkIndex, and appends.
    if (index < 0 || index > count())
        throw indexError(index);
    m_items.insert(m_items.begin() + index, Item{std::move(text), object});
}

void RtlStringList::remove(int index)
{
    checkIndex(index);
    const auto at = m_items.begin() + index;
    // The object is noted before the erase and freed after it, so the list is already consistent
    // when the object goes. Nothing may touch the list after freeObjects.
    const std::vector<ObjectHandle> objects = ownedObjects(at, at + 1);
    m_items.erase(at);
    freeObjects(script(), handle(), objects);
}

void RtlStringList::clear()
{
    // The list is emptied first and its objects are freed last, from the local copy.
    const std::vector<Item> items = std::exchange(m_items, {});
    m_capacity = 0;
    freeObjects(script(), handle(), ownedObjects(items.begin(), items.end()));
}

// Replaces the whole content: takes the old items out, runs fill on the empty list, then frees the
// objects the old items owned. If fill throws, they are freed all the same and the list keeps what
// was added so far.
template<class Fill>
void RtlStringList::refill(Fill fill)
{
    engine::Script *const owner = script();
    const ObjectHandle self = handle();
    // Moving the vector leaves its strings where they are, and old lives until the end, so a view
    // of one of this list's own items that fill reads stays valid.
    const std::vector<Item> old = std::exchange(m_items, {});
    m_capacity = 0;
    const std::vector<ObjectHandle> released = ownedObjects(old.begin(), old.end());
    try {
        fill();
    } catch (...) {
        freeObjects(owner, self, released);
        throw;
    }
    freeObjects(owner, self, released);
}

void RtlStringList::exchange(int index1, int index2)
{
    checkIndex(index1);
    checkIndex(index2);
    std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
}

void RtlStringList::move(int curIndex, int newIndex)
{
    // Equal indexes return before any check, so they raise no error even when out of range or on a
    // sorted list.
    if (curIndex == newIndex)
        return;
    checkIndex(curIndex);
    checkUnsorted();
    checkIndex(newIndex);
    const auto from = m_items.begin() + curIndex;
    const auto to = m_items.begin() + newIndex;
    // Rotating shifts the items in between by one place. In a b c d, moving 0 to 2 gives b c a d,
    // and moving 3 to 1 gives a d b c.
    if (curIndex < newIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
}

void RtlStringList::addStrings(const RtlStringList &source)
{
    const std::vector<Item> items = source.m_items; // the source may be this list
    for (const Item &item : items)
        add(item.text, item.object);
}

// Returns false for a source that is no string list, which assignPersistent turns into
// EConvertError. The settings are copied, but ownsObjects keeps this list's own value.
bool RtlStringList::assignFrom(engine::HostObject &source)
{
    auto *other = dynamic_cast<RtlStringList *>(&source);
    if (!other)
        return false;
    // Going on would make refill free the very objects that the copied items still refer to.
    if (other == this)
        return true;
    // Taken before anything is freed: the source may be among the objects this list owns.
    const std::vector<Item> items = other->m_items;
    // Order, case and duplicate settings carry over only when both lists are sortable. They are
    // set before the refill, so that the items copied in as they stand match the order now in
    // force.
    const bool sortSettings = m_sortable && other->m_sortable;
    delimiter = other->delimiter;
    quoteChar = other->quoteChar;
    nameValueSeparator = other->nameValueSeparator;
    strictDelimiter = other->strictDelimiter;
    lineBreak = other->lineBreak;
    trailingLineBreak = other->trailingLineBreak;
    if (sortSettings) {
        m_sorted = other->m_sorted;
        m_caseSensitive = other->m_caseSensitive;
        m_duplicates = other->m_duplicates;
    }

    // Between string lists the copy is exact; otherwise this list sorts and filters as it adds.
    refill([&] {
        if (sortSettings)
            m_items = items;
        else
            for (const Item &item : items)
                add(item.text, item.object);
    });
    return true;
}

// Texts are compared byte by byte whatever the case setting, and objects are ignored: A and a
// differ even in a list that is not case-sensitive.
bool RtlStringList::equals(const RtlStringList &other) const
{
    if (other.count() != count())
        return false;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].text != other.m_items[i].text)
            return false;
    return true;
}

int RtlStringList::indexOf(std::string_view text) const
{
    // The binary search needs the items in the order of compare(), which only a sorted list
    // promises; otherwise the first match from the front is returned.
    if (m_sorted) {
        int index = -1;
        return find(text, index) ? index : -1;
    }
    for (size_t i = 0; i < m_items.size(); ++i)
        if (compare(m_items[i].text, text) == 0)
            return int(i);
    return -1;
}

// The name is what stands before the first separator, and an entry without one is passed over. The
// scan is linear even in a sorted list, as the order is that of whole texts, not of names.
int RtlStringList::indexOfName(std::string_view name) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const std::string &text = m_items[i].text;
        const size_t separator = text.find(nameValueSeparator);
        if (separator != std::string::npos && compare(std::string_view(text).substr(0, separator), name) == 0)
            return int(i);
    }
    return -1;
}

int RtlStringList::indexOfObject(ObjectHandle object) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].object == object)
            return int(i);
    return -1;
}

// Binary search that needs the items in compare() order. index receives the match or, when there
// is none, the place where text belongs, which may be count().
bool RtlStringList::find(std::string_view text, int &index) const
{
    // With duplicates accepted the first of equal strings is found, so an
    // added duplicate goes in front of its equals.
    bool found = false;
    int low = 0;
    int high = count() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int c = compare(m_items[size_t(middle)].text, text);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                // Without accepted duplicates any match will do: low becomes middle while high is
                // already middle - 1, which ends the loop. With them the search goes on to the
                // left: for b in a b b c it hits 1, then 0, and ends with index 1.
                if (m_duplicates != DupAccept)
                    low = middle;
            }
        }
    }
    index = low;
    return found;
}

void RtlStringList::sort()
{
    if (m_sorted || m_items.size() < 2)
        return;
    // A stable sort keeps equal texts in the order they had, each with its object.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const Item &a, const Item &b) { return compare(a.text, b.text) < 0; });
}

void RtlStringList::setSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    // Sorting comes before the flag is set, because sort() returns at once on a list marked
    // sorted. Duplicates already present stay, and switching the flag off leaves the items where
    // they are.
    if (sorted)
        sort();
    m_sorted = sorted;
}

void RtlStringList::setCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    if (m_sorted) {
        // The flag is dropped so that setSorted does not return early and sorts again under the
        // new rule: a, B is in order without case, but by bytes B (66) comes before a (97).
        m_sorted = false;
        setSorted(true);
    }
}

void RtlStringList::endUpdate()
{
    // A call without a matching begin is ignored, so the count never goes below zero.
    if (m_updateCount > 0)
        --m_updateCount;
}

int64_t RtlStringList::capacity() const
{
    // Adding items does not update m_capacity, so the count takes over once it is larger: a
    // capacity of 10 with 12 items reads as 12.
    return std::max<int64_t>(m_capacity, count());
}

void RtlStringList::setCapacity(int64_t capacity)
{
    // The capacity cannot cut items off; the smallest value accepted is the present count.
    if (capacity < count())
        throw engine::HostError("EStringListError", "List capacity out of bounds (" + std::to_string(capacity) + ")");
    if (capacity > maxCapacity)
        throw engine::HostError("EListError", "Out of memory");
    m_capacity = capacity;
    // Capacity is a hint: large ones are not taken in advance.
    if (capacity <= (int64_t(1) << 20))
        m_items.reserve(size_t(capacity));
}

// ---- text forms ----

std::string RtlStringList::text() const
{
    std::string out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        out += m_items[i].text;
        // Breaks go between items, and one follows the last item only with trailingLineBreak. An
        // empty list gives an empty text either way.
        if (i + 1 < m_items.size() || trailingLineBreak)
            out += lineBreak;
    }
    return out;
}

void RtlStringList::setText(std::string_view text)
{
    refill([&] {
        // The platform's line break stands for all three (CR LF, LF, CR); another one is taken as it is.
        const bool anyBreak = lineBreak == rtlLineBreak;
        size_t at = 0;
        // A break at the very end adds no empty item, since the loop stops there: a LF gives one
        // item, while a LF LF gives a and an empty one.
        while (at < text.size()) {
            if (anyBreak) {
                const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
                add(std::string(text.substr(at, end - at)));
                at = end;
                // CR and a following LF are passed together as one break. For a CR LF b, end is 1
                // and at goes to 2, then 3, where b starts.
                if (at < text.size() && text[at] == '\r')
                    ++at;
                if (at < text.size() && text[at] == '\n' && (at == end || text[end] == '\r'))
                    ++at;
            } else {
                // With an empty line break there is nothing to split at, so the whole text becomes
                // one item.
                const size_t end = lineBreak.empty() ? std::string_view::npos : text.find(lineBreak, at);
                if (end == std::string_view::npos) {
                    add(std::string(text.substr(at)));
                    break;
                }
                add(std::string(text.substr(at, end - at)));
                at = end + lineBreak.size();
            }
        }
    });
}

std::string RtlStringList::joinDelimited(char delimiter, char quote, bool strict) const
{
    // A list of one empty item would otherwise join to an empty text, just as a list without items
    // does. The pair of quotes is read back by splitDelimited as one empty item.
    if (m_items.size() == 1 && m_items[0].text.empty())
        return std::string(2, quote);
    std::string out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const std::string &item = m_items[i].text;
        // An item is quoted when splitting would otherwise cut or misread it. The item a b is
        // quoted unless strict, because a space also separates items then.
        const bool needsQuotes = std::any_of(item.begin(), item.end(), [&](char c) {
            return c == quote || c == delimiter || (!strict && uint8_t(c) <= ' ');
        });
        if (i > 0)
            out += delimiter;
        out += needsQuotes ? quotedString(item, quote) : item;
    }
    return out;
}

// Unless strict, blanks separate items as the delimiter does: a b,"c d", gives a, b, c d and an
// empty item. The items pass through add, so a sorted list orders and filters them.
void RtlStringList::splitDelimited(std::string_view text, char delimiter, char quote, bool strict)
{
    refill([&] {
        // The text ends at its first NUL; when there is none, find gives npos and substr keeps
        // everything.
        text = text.substr(0, text.find('\0'));
        size_t at = 0;
        const auto skipBlanks = [&] {
            if (!strict)
                while (at < text.size() && isBlank(text[at]))
                    ++at;
        };
        skipBlanks();
        while (at < text.size()) {
            if (text[at] == quote) {
                add(extractQuoted(text, at, quote));
            } else {
                const size_t start = at;
                // A delimiter standing right here leaves the item empty, so a,,b gives three
                // items.
                while (at < text.size() && text[at] != delimiter && (strict || uint8_t(text[at]) > ' '))
                    ++at;
                add(std::string(text.substr(start, at - start)));
            }
            skipBlanks();
            if (at < text.size() && text[at] == delimiter) {
                ++at;
                if (at == text.size())
                    add(std::string()); // a delimiter at the end ends an empty item
                skipBlanks();
            }
        }
    });
}

std::string RtlStringList::delimitedText() const
{
    return joinDelimited(delimiter, quoteChar, strictDelimiter);
}

void RtlStringList::setDelimitedText(std::string_view text)
{
    splitDelimited(text, delimiter, quoteChar, strictDelimiter);
}

std::string RtlStringList::commaText() const
{
    // The comma form is fixed: it ignores the list's own delimiter, quoteChar and strictDelimiter.
    return joinDelimited(',', '"', false);
}

void RtlStringList::setCommaText(std::string_view text)
{
    splitDelimited(text, ',', '"', false);
}

std::string RtlStringList::name(int index) const
{
    const std::string &text = at(index);
    const size_t separator = text.find(nameValueSeparator);
    // An entry without a separator has no name, and a bad index throws in at().
    return separator == std::string::npos ? std::string() : text.substr(0, separator);
}

std::string RtlStringList::valueFromIndex(int index) const
{
    // A negative index (IndexOfName found nothing) has no value.
    if (index < 0)
        return {};
    const std::string &text = at(index);
    const size_t separator = text.find(nameValueSeparator);
    return separator == std::string::npos ? std::string() : text.substr(separator + 1);
}

void RtlStringList::setValueFromIndex(int index, std::string_view value)
{
    // The null name makes putValue keep the name the entry already has.
    putValue(index, nullptr, value);
}

// An empty value removes the entry at index; otherwise the entry (added when
// index is -1) becomes name=value, with the entry's own name when none is given.
void RtlStringList::putValue(int index, const std::string *entryName, std::string_view value)
{
    if (value.empty()) {
        // Removing is allowed on a sorted list, as it leaves the order intact. With no entry to
        // remove, an empty value does nothing.
        if (index >= 0)
            remove(index);
        return;
    }
    // Checked before add, so that a sorted list is refused without being left with a stray empty
    // entry.
    checkUnsorted();
    if (index < 0)
        index = add(std::string());
    // For size=3 and the value 5 without a name, name() gives size and the entry becomes size=5.
    // An entry just added has no name of its own and becomes =5. Only the text changes, so the
    // object stays attached.
    put(index, (entryName ? *entryName : name(index)) + nameValueSeparator + std::string(value));
}

std::string RtlStringList::value(std::string_view name) const
{
    const int index = indexOfName(name);
    // A match has the same length as name, since folding case changes no lengths, so the value
    // starts one past it: for Key=1 and KEY, substr(4) gives 1.
    return index < 0 ? std::string() : m_items[size_t(index)].text.substr(name.size() + 1);
}

void RtlStringList::setValue(std::string_view name, std::string_view value)
{
    const std::string entryName(name);
    // The name is written as given here: setting KEY to 2 in a list that ignores case turns Key=1
    // into KEY=2.
    putValue(indexOfName(name), &entryName, value);
}

// ---- files and streams ----

void RtlStringList::setTextFromBytes(std::string_view bytes)
{
    constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
    // The mark would otherwise become part of the first item. The remaining bytes are taken as
    // they are, without conversion.
    if (bytes.substr(0, utf8Mark.size()) == utf8Mark)
        bytes.remove_prefix(utf8Mark.size());
    setText(bytes);
}

// The file is read whole before the list is touched, so a failed open or read leaves the old items
// in place.
void RtlStringList::loadFromFile(const std::string &fileName)
{
    const auto openError = [&](int error) {
        return engine::HostError("EFOpenError", "Cannot open file \"" + fileName + "\". " + systemMessage(error));
    };
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw openError(errno);
    struct stat info {};
    // A directory can be opened read-only and would fail only at the first read, so it is turned
    // away here as an open error. The error code is kept before close(), which may change errno.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw openError(error);
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            throw engine::HostError("EReadError", "Stream read error");
        }
        if (n == 0)
            break;
        // Growing the buffer can run out of memory, and the descriptor has no owner that would
        // close it.
        try {
            bytes.append(chunk, size_t(n));
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    ::close(fd);
    setTextFromBytes(bytes);
}

void RtlStringList::saveToFile(const std::string &fileName) const
{
    // The text is built before the file is opened, because opening empties an existing file.
    const std::string bytes = text();
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw engine::HostError("EFCreateError", "Cannot create file \"" + fileName + "\". " + systemMessage(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        // write() may take only part of the bytes, so each pass goes on from done, and an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            throw engine::HostError("EWriteError", "Stream write error");
        }
        done += size_t(n);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0)
        throw engine::HostError("EWriteError", "Stream write error");
}

void RtlStringList::loadFromStream(RtlStream &stream)
{
    // From the position to the end, as much as the stream gives.
    std::string bytes;
    try {
        // streamSize puts the position back, so the two calls may run in either order. A position
        // beyond the end, say 15 in a stream of 10 bytes, gives 0 instead of -5.
        int64_t left = std::max<int64_t>(streamSize(stream) - streamPosition(stream), 0);
        char chunk[16384];
        while (left > 0) {
            const int64_t n = stream.read(chunk, std::min<int64_t>(left, sizeof chunk));
            // A stream that ends early is no error; the list takes what has arrived.
            if (n <= 0)
                break;
            bytes.append(chunk, size_t(n));
            left -= n;
        }
    } catch (const engine::HostError &) {
        // Script errors keep their class and bad_alloc passes through unchanged. Other standard
        // exceptions become EStreamError, so that the script sees an error class of its own.
        throw;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        throw engine::HostError("EStreamError", e.what());
    }
    setTextFromBytes(bytes);
}

void RtlStringList::saveToStream(RtlStream &stream) const
{
    const std::string bytes = text();
    int64_t written = 0;
    try {
        written = stream.write(bytes.data(), int64_t(bytes.size()));
    } catch (const engine::HostError &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        throw engine::HostError("EStreamError", e.what());
    }
    // The text goes out in a single call, so a short count is an error. A read-only memory stream
    // takes 0 bytes and fails here, unless the text is empty.
    if (written != int64_t(bytes.size()))
        throw engine::HostError("EWriteError", "Stream write error");
}
