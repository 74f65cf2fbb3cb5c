// Exception.CreateFmt, and E.Message assigned to raise again with more context.
var E2: Exception; n: Integer;

procedure Load(const name: string);
begin
  try
    n := StrToInt(name);
  except
    on E: EConvertError do begin
      E.Message := 'Loading ' + name + ': ' + E.Message;
      raise;
    end;
  end;
end;

begin
  try
    raise Exception.CreateFmt('frame %d of %s', [3, 'log']);
  except
    on E: Exception do Write(E.ClassName + ': ' + E.Message);
  end;
  try
    raise ERangeError.CreateFmt('%.1f%%', [12.5]);
  except
    on E: ERangeError do Write(E.ClassName + ': ' + E.Message);
  end;
  try
    Load('x1');
  except
    on E: Exception do Write(E.ClassName + ': ' + E.Message);
  end;
  E2 := EConvertError.Create('first');
  E2.Message := E2.Message + ' and second';
  Write(E2.Message);
  try
    raise E2;
  except
    on E: Exception do Write('raised: ' + E.Message);
  end;
  E2 := nil;
  try
    E2.Message := 'nobody';
  except
    on E: Exception do Write(E.Message);
  end;
  try
    raise Exception.CreateFmt('%d', ['text']);
  except
    on E: EConvertError do Write(E.ClassName);
  end;
end.
// expect: Exception: frame 3 of log
// expect: ERangeError: 12.5%
// expect: EConvertError: Loading x1: 'x1' is not a valid integer value
// expect: first and second
// expect: raised: first and second
// expect: Access to a nil exception object
// expect: EConvertError
