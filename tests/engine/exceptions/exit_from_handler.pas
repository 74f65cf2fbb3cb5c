// leaving an exception handler by Exit or Break drops the exception
function Guarded(n: Integer): Integer;
begin
  Result := 0;
  try
    Result := 100 div n;
  except
    on E: EDivByZero do begin
      Result := -1;
      Exit;
    end;
  end;
  Result := Result + 1;
end;
var i: Integer;
begin
  Write(IntToStr(Guarded(0)) + ' ' + IntToStr(Guarded(50)));
  for i := 1 to 5 do
    try
      raise Exception.Create('loop ' + IntToStr(i));
    except
      on E: Exception do begin
        Write(E.Message);
        if i = 2 then Break;
      end;
    end;
end.
// expect: -1 3
// expect: loop 1
// expect: loop 2
