var calls: Integer;
function T(v: Boolean): Boolean;
begin
  Inc(calls);
  Result := v;
end;
var b: Boolean;
begin
  calls := 0;
  if T(False) and T(True) then Write('wrong');
  Write('calls ' + IntToStr(calls));
  calls := 0;
  if T(True) or T(False) then Write('or ok');
  Write('calls ' + IntToStr(calls));
  b := T(True) and not T(False);
  if b then Write('b true');
  b := (1 < 2) xor (3 > 4);
  if b then Write('xor true');
  if not (1 = 2) then Write('not ok');
  if (1 <> 2) and (2 <= 2) and (3 >= 3) and ('a' < 'b') then Write('relations ok');
end.
// expect: calls 1
// expect: or ok
// expect: calls 1
// expect: b true
// expect: xor true
// expect: not ok
// expect: relations ok
