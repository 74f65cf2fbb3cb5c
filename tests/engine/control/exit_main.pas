// Exit leaves the main block too
var i: Integer;
begin
  for i := 1 to 10 do
    if i = 3 then Exit
    else Write(IntToStr(i));
  Write('never');
end.
// expect: 1
// expect: 2
