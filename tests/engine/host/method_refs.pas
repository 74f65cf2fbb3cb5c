var ticks: Integer; h: Integer;
procedure OnTick;
begin
  Inc(ticks);
  Write('tick ' + IntToStr(ticks));
end;
begin
  ticks := 0;
  h := CreateTimer(@OnTick);
  FireTimer(h);
  h := CreateTimer(OnTick);
  FireTimer(h);
  FireTimer(0);
end.
// expect: tick 1
// expect: tick 2
// expect: tick 3
