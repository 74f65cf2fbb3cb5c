-- SPDX-License-Identifier: GPL-3.0-or-later
-- 30 million iterations of integer arithmetic
local function run(n)
  local a, b, c = 1, 2, 0
  for i = 1, n do
    a = (a * 31 + i) % 1000003
    b = b ~ (a << 1)
    c = c + (a & 255) - (b & 127)
  end
  print(a .. " " .. b .. " " .. c)
end
run(30000000)
