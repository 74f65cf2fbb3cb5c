// record results and set constructors passed straight on as arguments
type TP = record x, y: Integer; end;
type TS = set of Byte;
function MakeP(a, b: Integer): TP; begin Result.x := a; Result.y := b; end;
procedure Show(p: TP); var k, m: Integer; begin k := 0; m := 0; Write(IntToStr(p.x) + ',' + IntToStr(p.y) + IntToStr(k+m)); end;
function Count(s: TS): Integer; var i: Integer; begin Result := 0; for i := 0 to 20 do if i in s then Inc(Result); end;
var n: Integer;
begin
  Show(MakeP(3, 4));
  n := 5;
  Write(IntToStr(Count([1, 2, n])));
  Write(IntToStr(Count([1, 2, 3, 4])));
  Write(IntToStr(Count([])));
end.
// expect: 3,40
// expect: 3
// expect: 4
// expect: 0
