type
  TDay = (Mon, Tue, Wed, Thu, Fri);
  TWorkday = Mon..Thu;
  TSmall = 1..10;
const
  Names: array[TDay] of string = ('Mo', 'Tu', 'We', 'Th', 'Fr');
  Limit = 3 * 4;
  Greeting = 'Hi' + '!';
  Origin: record x, y: Integer; end = (x: 1; y: 2);
var d: TDay; w: TWorkday; s: TSmall; total: Integer;
begin
  d := Wed;
  Write(Names[d] + ' ' + IntToStr(Ord(d)));
  d := Succ(d);
  Write(Names[d]);
  if d > Tue then Write('after Tuesday');
  total := 0;
  for d := Mon to Fri do total := total + Ord(d);
  Write(IntToStr(total));
  w := Tue;
  Write(Names[w]);
  s := 5;
  Write(IntToStr(s + Limit) + Greeting);
  Write(IntToStr(Origin.x + Origin.y));
  Write(IntToStr(Ord(High(TDay))) + ' ' + IntToStr(Low(TSmall)));
  Write(IntToStr(Integer('A')) + Char(66));
end.
// expect: We 2
// expect: Th
// expect: after Tuesday
// expect: 10
// expect: Tu
// expect: 17Hi!
// expect: 3
// expect: 4 1
// expect: 65B
