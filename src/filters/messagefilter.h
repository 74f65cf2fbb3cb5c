// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pass and stop filters on CAN identifiers, and the manager that holds the
// filters of the configuration. The message list asks the manager about every
// received frame before storing it.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Filter types as stored in the configuration file.
constexpr int32_t ftStop = 0;
constexpr int32_t ftPass = 1; // any value other than ftPass acts as a stop filter

// One identifier of a filter.
struct TFilterId {
    uint32_t id = 0;
    bool ext = false; // 29-bit identifier
};

class TMessageFilter final {
public:
    TMessageFilter(const QString& name, int32_t filterType);

    const QString& Name() const { return m_name; }
    int32_t FilterType() const { return m_filterType; }
    void SetName(const QString& name) { m_name = name; }
    void SetFilterType(int32_t filterType) { m_filterType = filterType; }

    // Adds the pair unless it is present; the list stays sorted by id, standard
    // before extended for equal ids.
    void AddId(uint32_t id, bool ext);
    int32_t IdCount() const { return static_cast<int32_t>(m_ids.size()); }
    // False, leaving id and ext untouched, for an index out of range.
    bool GetId(int32_t index, uint32_t& id, bool& ext) const;
    // Position of the pair, or -1.
    int32_t IndexOfId(uint32_t id, bool ext) const;
    void ClearIds() { m_ids.clear(); }

    // The decision of this filter alone: an empty filter passes everything; a
    // pass filter passes its listed pairs, any other filter the unlisted ones.
    bool Passes(uint32_t id, bool ext) const
    {
        if (m_ids.empty())
            return true;
        const bool listed = IndexOfId(id, ext) >= 0;
        return m_filterType == ftPass ? listed : !listed;
    }

private:
    QString m_name;
    int32_t m_filterType;
    std::vector<TFilterId> m_ids; // sorted by (id, ext), each pair once
};

class TMessageFilterManager final {
public:
    int32_t Count() const { return static_cast<int32_t>(m_filters.size()); }
    // Appends a filter without identifiers and returns its index.
    int32_t Add(const QString& name, int32_t filterType);
    // Nullptr for an index out of range.
    TMessageFilter* Get(int32_t index) const
    {
        return index >= 0 && index < Count() ? m_filters[static_cast<size_t>(index)].get() : nullptr;
    }
    // Removes the filter at index; later filters move down. Nothing for an index out of range.
    void Delete(int32_t index);
    void Clear() { m_filters.clear(); }

    // True when every filter passes the frame (filters asked in index order,
    // the first that refuses ends the decision).
    bool Passes(uint32_t id, bool ext) const
    {
        for (const auto& filter : m_filters)
            if (!filter->Passes(id, ext))
                return false;
        return true;
    }

private:
    std::vector<std::unique_ptr<TMessageFilter>> m_filters; // in the order they were added
};
