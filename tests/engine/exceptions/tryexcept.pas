var log: string;
procedure Fail(const m: string);
begin
  raise Exception.Create(m);
end;
function Safe(a, b: Integer): Integer;
begin
  try
    Result := a div b;
  except
    Result := -1;
  end;
end;
begin
  try
    Fail('boom');
    Write('not here');
  except
    on E: Exception do Write('caught ' + E.Message);
  end;
  Write(IntToStr(Safe(6, 3)) + ' ' + IntToStr(Safe(1, 0)));
  log := '';
  try
    try
      log := log + 'a';
      Fail('x');
    finally
      log := log + 'f';
    end;
  except
    log := log + 'e';
  end;
  Write(log);
  try
    StrToInt('12x');
  except
    on E: EConvertError do Write('convert: ' + E.Message);
    on E: Exception do Write('other');
  end;
  try
    try
      Fail('inner');
    except
      on E: Exception do begin
        Write('handling ' + E.Message);
        raise;
      end;
    end;
  except
    on E: Exception do Write('outer ' + E.Message);
  end;
  try
    HostFail('from host');
  except
    on E: Exception do Write(E.Message);
  end;
end.
// expect: caught boom
// expect: 2 -1
// expect: afe
// expect: convert: '12x' is not a valid integer value
// expect: handling inner
// expect: outer inner
// expect: from host
