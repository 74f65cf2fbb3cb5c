var i: Integer; f: Double;
begin
  Write(IntToStr(StrToInt('-42') + StrToInt('$10') + StrToIntDef('x', 7)));
  f := StrToFloat('2.5');
  Write(FloatToStr(f * 2));
  try
    f := StrToFloat('2,5');
  except
    on E: EConvertError do Write(E.Message);
  end;
  i := StrToInt('99999999999');
end.
// expect: -19
// expect: 5
// expect: '2,5' is not a valid floating point value
// expect runtime error: '99999999999' is not a valid integer value
