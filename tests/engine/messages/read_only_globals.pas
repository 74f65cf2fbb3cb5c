// Globals that are only read, through an element or a field, are used.
type TRec = record X: Integer; end;
var
  Table: array[0..3] of Integer;
  R: TRec;
  Grid: array[0..1, 0..1] of Integer;
  Unused: array[0..1] of Integer;
procedure P;
var i: Integer;
begin
  i := Table[1] + R.X + Grid[1, 0];
  WriteLn(IntToStr(i));
end;
begin
  P;
end.
// expect hint: [Hint] (7:3): Variable 'Unused' declared but never used
// expect: 0
