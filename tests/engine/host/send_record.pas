var m: TScriptMsg; i: Integer;
begin
  m.id := $1FFFFFFF;
  m.dlc := 3;
  for i := 0 to 7 do m.data[i] := i + 1;
  m.ext := True;
  SendMessage(m);
end.
// expect: sent 14: 255 255 255 31 3 1 2 3 4 5 6 7 8 1
