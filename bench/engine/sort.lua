-- SPDX-License-Identifier: GPL-3.0-or-later
-- sorting 20,000 records by key with a quicksort
local seed = 42
local function nextRandom()
  seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
  return seed
end

local function quicksort(a, lo, hi)
  while lo < hi do
    local i, j = lo, hi
    local pivot = a[(lo + hi) // 2].key
    repeat
      while a[i].key < pivot do i = i + 1 end
      while a[j].key > pivot do j = j - 1 end
      if i <= j then
        -- records are values on the Pascal side: swap the fields, as it copies them
        local x, y = a[i], a[j]
        local key, id, name = x.key, x.id, x.name
        x.key, x.id, x.name = y.key, y.id, y.name
        y.key, y.id, y.name = key, id, name
        i = i + 1
        j = j - 1
      end
    until i > j
    if j - lo < hi - i then
      quicksort(a, lo, j)
      lo = i
    else
      quicksort(a, i, hi)
      hi = j
    end
  end
end

local function run(n)
  local items = {}
  for i = 0, n - 1 do
    items[i] = {key = nextRandom() % 1000000, id = i, name = "item"}
  end
  quicksort(items, 0, n - 1)
  local ok = true
  for i = 1, n - 1 do
    if items[i - 1].key > items[i].key then ok = false end
  end
  if ok then print("sorted " .. items[0].key .. " " .. items[n - 1].key) else print("not sorted") end
end
run(20000)
