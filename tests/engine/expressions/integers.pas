var a, b: Integer; c: Int64; w: Byte; s: ShortInt; u: Cardinal;
begin
  a := 7; b := 2;
  Write(IntToStr(a div b) + ' ' + IntToStr(a mod b) + ' ' + IntToStr(-a div b) + ' ' + IntToStr(-a mod b));
  Write(IntToStr(a * b + 1 - 3));
  Write(IntToStr(a shl 3) + ' ' + IntToStr(a shr 1) + ' ' + IntToStr(a and 3) + ' ' + IntToStr(a or 8) + ' ' + IntToStr(a xor 5));
  Write(IntToStr(not 0));
  a := 2147483647; a := a + 1;
  Write(IntToStr(a));
  c := 2147483647; c := c + 1;
  Write(IntToStr(c));
  w := 255; w := w + 1;
  Write(IntToStr(w));
  s := 127; Inc(s);
  Write(IntToStr(s));
  u := 0; u := u - 1;
  Write(IntToStr(u));
  Write(IntToStr($FF + $10));
  Write(IntToStr(1 + 2 * 3 - 4 div 2));
  Write(IntToStr((1 + 2) * 3));
  Write(IntToStr(Abs(-5)) + ' ' + IntToStr(Sqr(4)));
end.
// expect: 3 1 -3 -1
// expect: 12
// expect: 56 3 3 15 2
// expect: -1
// expect: -2147483648
// expect: 2147483648
// expect: 0
// expect: -128
// expect: 4294967295
// expect: 271
// expect: 5
// expect: 9
// expect: 5 16
