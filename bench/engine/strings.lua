-- SPDX-License-Identifier: GPL-3.0-or-later
-- building a 200,000-character string one character at a time
local function build(n)
  local parts = {}
  for i = 1, n do
    parts[#parts + 1] = string.char(65 + i % 26)
  end
  local s = table.concat(parts)
  local sum = 0
  for i = 1, #s do
    sum = sum + string.byte(s, i)
  end
  print(#s .. " " .. sum)
end
build(200000)
