procedure P;
begin
  try
    Write('body');
    Exit;
  finally
    Write('finally');
  end;
  Write('after');
end;
var i: Integer;
begin
  P;
  for i := 1 to 3 do
    try
      if i = 2 then break;
      Write('loop ' + IntToStr(i));
    finally
      Write('fin ' + IntToStr(i));
    end;
end.
// expect: body
// expect: finally
// expect: loop 1
// expect: fin 1
// expect: fin 2
