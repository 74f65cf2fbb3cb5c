var x, y: Integer; e2: Exception;
begin
  y := 0;
  try
    x := 1 div y;
  except
    on E: ERangeError do Write('range');
    on E: EDivByZero do Write(E.ClassName + ': ' + E.Message);
  end;
  try
    x := StrToInt('abc');
  except
    on EConvertError do Write('convert without a name');
  end;
  try
    try
      raise ERangeError.Create('mine');
    except
      on E: EDivByZero do Write('wrong handler');
    end;
  except
    on E: Exception do Write('passed on: ' + E.ClassName + ' ' + E.Message);
  end;
  try
    Write(e2.Message);
  except
    on E: Exception do Write(E.Message);
  end;
  try
    raise e2;
  except
    on E: Exception do Write(E.Message);
  end;
end.
// expect: EDivByZero: Division by zero
// expect: convert without a name
// expect: passed on: ERangeError mine
// expect: Access to a nil exception object
// expect: Raise of a nil exception
