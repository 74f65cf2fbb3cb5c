function Depth(n: Integer): Integer;
begin
  if n = 0 then Result := 0 else Result := Depth(n - 1) + 1;
end;
procedure Forever(n: Integer);
begin
  Forever(n + 1);
end;
begin
  Write(IntToStr(Depth(5000)));
  try
    Forever(0);
  except
    on E: Exception do Write('caught ' + E.Message);
  end;
  Forever(0);
end.
// expect: 5000
// expect: caught Stack overflow
// expect runtime error: Stack overflow
