type
  TPoint = record x, y: Integer; end;
  TLine = record a, b: TPoint; name: string; end;
var p, q: TPoint; l, m: TLine;
function MakePoint(x, y: Integer): TPoint;
begin
  Result.x := x;
  Result.y := y;
end;
procedure Move(var pt: TPoint; dx: Integer);
begin
  pt.x := pt.x + dx;
end;
procedure Show(pt: TPoint);
begin
  pt.x := 99;
  Write(IntToStr(pt.x));
end;
begin
  p.x := 1; p.y := 2;
  q := p;
  q.x := 10;
  Write(IntToStr(p.x) + ',' + IntToStr(q.x));
  p := MakePoint(3, 4);
  Write(IntToStr(p.x + p.y));
  Move(p, 5);
  Write(IntToStr(p.x));
  Show(p);
  Write(IntToStr(p.x));
  l.a := p; l.name := 'line';
  m := l;
  m.name := m.name + '2';
  m.a.y := 77;
  Write(l.name + ' ' + m.name + ' ' + IntToStr(l.a.y) + ' ' + IntToStr(m.a.y));
  with l do begin
    b.x := 5;
    name := 'with';
  end;
  Write(l.name + IntToStr(l.b.x));
end.
// expect: 1,10
// expect: 7
// expect: 8
// expect: 99
// expect: 8
// expect: line line2 4 77
// expect: with5
