// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/messagefilter.h"

#include <algorithm>

namespace {

// Order of a filter's identifiers: by id (unsigned), standard before extended.
bool idLess(const TFilterId& a, const TFilterId& b)
{
    return a.id != b.id ? a.id < b.id : (!a.ext && b.ext);
}

} // namespace

TMessageFilter::TMessageFilter(const QString& name, int32_t filterType)
    : m_name(name), m_filterType(filterType)
{
}

void TMessageFilter::AddId(uint32_t id, bool ext)
{
    const TFilterId key{id, ext};
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), key, idLess);
    if (at != m_ids.end() && at->id == id && at->ext == ext)
        return;
    m_ids.insert(at, key);
}

bool TMessageFilter::GetId(int32_t index, uint32_t& id, bool& ext) const
{
    if (index < 0 || index >= IdCount())
        return false;
    id = m_ids[static_cast<size_t>(index)].id;
    ext = m_ids[static_cast<size_t>(index)].ext;
    return true;
}

int32_t TMessageFilter::IndexOfId(uint32_t id, bool ext) const
{
    // Each pair is present at most once and the list is sorted, so the binary
    // search finds the same position as a scan from the start.
    const TFilterId key{id, ext};
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), key, idLess);
    if (at == m_ids.end() || at->id != id || at->ext != ext)
        return -1;
    return static_cast<int32_t>(at - m_ids.begin());
}

int32_t TMessageFilterManager::Add(const QString& name, int32_t filterType)
{
    m_filters.push_back(std::make_unique<TMessageFilter>(name, filterType));
    return Count() - 1;
}

void TMessageFilterManager::Delete(int32_t index)
{
    if (index < 0 || index >= Count())
        return;
    m_filters.erase(m_filters.begin() + index);
}
