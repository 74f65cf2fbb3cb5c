// Enumerations with explicit ordinals: a value given, the next one counts on from it.
type
  TLevel = (lvOff, lvLow = 5, lvMid, lvHigh = 20);
  TSigned = (sMinus = -2, sZero = 0, sPlus);
  TFlags = set of TLevel;
var l: TLevel; f: TFlags; s: TSigned;
begin
  WriteLn(IntToStr(Ord(lvOff)) + ' ' + IntToStr(Ord(lvLow)) + ' ' + IntToStr(Ord(lvMid)) + ' ' + IntToStr(Ord(lvHigh)));
  WriteLn(IntToStr(Ord(Low(TLevel))) + ' ' + IntToStr(Ord(High(TLevel))));
  l := lvMid;
  if l > lvLow then WriteLn('ordered');
  f := [lvOff, lvHigh];
  if lvHigh in f then WriteLn('in set');
  s := sMinus;
  WriteLn(IntToStr(Ord(s)) + ' ' + IntToStr(Ord(sPlus)));
  case l of
    lvLow: WriteLn('low');
    lvMid: WriteLn('mid');
  end;
end.
// expect: 0 5 6 20
// expect: 0 20
// expect: ordered
// expect: in set
// expect: -2 1
// expect: mid
