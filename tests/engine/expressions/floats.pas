var x, y: Double; s: Single; i: Integer;
begin
  x := 1.5; y := 2;
  Write(FloatToStr(x * y));
  Write(FloatToStr(7 / 2));
  Write(FloatToStr(x + 1));
  i := Round(2.5);
  Write(IntToStr(i) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Trunc(-2.7)));
  Write(FloatToStr(Frac(2.25)) + ' ' + FloatToStr(Int(2.75)));
  Write(FloatToStr(Sqrt(16)));
  s := 0.1;
  if s <> 0.1 then Write('single differs');
  Write(FloatToStr(1/3));
  Write(FloatToStr(1e20) + ' ' + FloatToStr(0.00001) + ' ' + FloatToStr(-0.5));
  if x > 1 then Write('gt');
end.
// expect: 3
// expect: 3.5
// expect: 2.5
// expect: 2 4 -2
// expect: 0.25 2
// expect: 4
// expect: single differs
// expect: 0.333333333333333
// expect: 1E20 1E-5 -0.5
// expect: gt
